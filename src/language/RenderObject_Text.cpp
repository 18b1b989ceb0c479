// The text object's life, its description, its key bindings and the paging operations scripts
// and subtitles call. Layout is in RenderObject_Text_Layout.cpp, drawing in
// RenderObject_Text_Draw.cpp.
#include "language/RenderObject_Text.h"

#include "containers/Ptr.h"
#include "language/LanguageHooks.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/Method1.h"
#include "playback/PlaybackConstants.h"
#include "propertyset/PropertySet.h"
#include "scene/Agent.h"

#include <algorithm>

namespace {

using R = RenderObject_Text;

// The registry makes no text object (TextModule does); delete and destroy run the destructor.
void DeleteRenderObjectText(void* object) {
    delete static_cast<RenderObject_Text*>(object);
}

void DestroyRenderObjectText(void* object) {
    if (object != nullptr)
        static_cast<RenderObject_Text*>(object)->~RenderObject_Text();
}

constexpr MetaTypedEntries kRenderObjectTextEntries = [] {
    MetaTypedEntries entries;
    entries.mpDelete = &DeleteRenderObjectText;
    entries.mpDestroy = &DestroyRenderObjectText;
    return entries;
}();

template <class T, class Setter> void BindTextKey(PropertySet& props, R* object, const char* key, Setter setter) {
    props.AddKeyCallback(Symbol(key), new Method1<R, T>(object, setter));
}

// Products of "x 100" are made in float, as the keys' values are: 0.1 gives exactly 10.
float Hundredfold(float value) {
    const float hundred = 100.0f;
    return value * hundred;
}

} // namespace

RenderObject_Text::~RenderObject_Text() {
    ReleaseAgentBindings();
    mpPlaybackController = nullptr;
}

void RenderObject_Text::ReleaseAgentBindings() {
    if (Agent* agent = GetAgent()) {
        if (PropertySet* props = agent->GetRuntimeProperties())
            props->RemoveCallbacksForOwner(this);
    }
}

void RenderObject_Text::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<R> b(description);
    b.TypedEntries(&kRenderObjectTextEntries);
    b.Member<&R::mFlags>("mFlags");
    b.Member<&R::mpAgent, Ptr<PtrBase>>("mpAgent");
    b.Member<&R::mhFont>("mhFont");
    b.Member<&R::mbDraw>("mbDraw");
    b.Member<&R::mText>("mText");
    b.Member<&R::mScale>("mScale");
    b.Member<&R::mScaleNonProportional>("mScaleNonProportional");
    b.Member<&R::mColor>("mColor");
    b.Member<&R::mShadowColor>("mShadowColor");
    b.Member<&R::mbWorldSpaceZ>("mbWorldSpaceZ");
}

void RenderObject_Text::SetAgent(const Ptr<Agent>& agent) {
    ReleaseAgentBindings();
    RenderObjectInterface::SetAgent(agent.Get());
    PropertySet* props = agent ? agent->GetRuntimeProperties() : nullptr;
    if (props == nullptr)
        return;
    const LanguageHooks& hooks = GetLanguageHooks();
    BindTextKey<Color>(*props, this, "Text Color", &R::SetColor);
    BindTextKey<Handle<Font>>(*props, this, "Text Font", &R::SetFont);
    BindTextKey<float>(*props, this, "Text Scale", &R::SetScale);
    BindTextKey<Vector3>(*props, this, "Non-Proportional Text Scale", &R::SetScaleNonProportional);
    BindTextKey<float>(*props, this, "Text Kerning", &R::SetKerning);
    BindTextKey<float>(*props, this, "Text Leading", &R::SetLeading);
    BindTextKey<String>(*props, this, "Text String", &R::SetText);
    BindTextKey<TextAlignmentType>(*props, this, "Text Alignment Horizontal", &R::SetAlignmentHorizontal);
    BindTextKey<TextAlignmentType>(*props, this, "Text Alignment Vertical", &R::SetAlignmentVertical);
    BindTextKey<bool>(*props, this, "Text Background", &R::SetBackground);
    BindTextKey<Color>(*props, this, "Text Background Color", &R::SetBackgroundColor);
    BindTextKey<Color>(*props, this, "Text Shadow Color", &R::SetShadowColor);
    BindTextKey<float>(*props, this, "Text Shadow Height", &R::SetShadowHeight);
    BindTextKey<float>(*props, this, "Text Width", &R::SetTextWidth);
    BindTextKey<float>(*props, this, "Text Min Width", &R::SetMinWidth);
    BindTextKey<float>(*props, this, "Text Min Height", &R::SetMinHeight);
    BindTextKey<float>(*props, this, "Text Extrude X", &R::SetExtrudeX);
    BindTextKey<float>(*props, this, "Text Extrude Y", &R::SetExtrudeY);
    BindTextKey<Vector3>(*props, this, "Text Offset", &R::SetOffset);
    BindTextKey<bool>(*props, this, "Text Confine", &R::SetConfine);
    BindTextKey<Vector2>(*props, this, "Text Reference Screen Size", &R::SetReferenceScreenSize);
    BindTextKey<int>(*props, this, "Text Max Lines To Display", &R::SetMaxLines);
    BindTextKey<float>(*props, this, "Text Playback Speed", &R::SetPlaybackSpeed);
    BindTextKey<float>(*props, this, "Text Percent To Display", &R::SetPercentToDisplay);
    BindTextKey<int>(*props, this, "Text Render Layer", &R::SetLayer);
    if (hooks.mpBindTextDialogFileKey != nullptr)
        hooks.mpBindTextDialogFileKey(*props, this);
    BindTextKey<String>(*props, this, "Text Dialog Text Resource", &R::SetDialogTextName);
    if (hooks.mpBindTextDlgFileKey != nullptr)
        hooks.mpBindTextDlgFileKey(*props, this);
    BindTextKey<String>(*props, this, "Text Dialog 2.0 Node Name", &R::SetDlgNodeName);
    BindTextKey<bool>(*props, this, "Text World Space Z", &R::SetWorldSpaceZ);
    props->CallCallbacksForOwner(this);
}

// Key setters ----------------------------------------------------------------------------------

void RenderObject_Text::SetColor(const Color& color) {
    if (color == mColor)
        return;
    mColor = color;
    MarkDirty();
}

void RenderObject_Text::SetFont(const Handle<Font>& font) {
    if (font.GetObjectInfo() == mhFont.GetObjectInfo())
        return;
    mhFont = font;
    MarkDirty();
}

void RenderObject_Text::SetKerning(float kerning) {
    if (kerning == mKerning)
        return;
    mKerning = kerning;
    MarkDirty();
}

void RenderObject_Text::SetLeading(float leading) {
    if (leading == mLeading)
        return;
    mLeading = leading;
    MarkDirty();
}

void RenderObject_Text::SetText(const String& text) {
    if (text == mTextString)
        return;
    mTextString = text;
    mText = text;
    mCurrentPage = 0;
    MarkDirty();
}

void RenderObject_Text::SetAlignmentHorizontal(const TextAlignmentType& alignment) {
    const std::uint32_t bits = static_cast<std::uint32_t>(alignment.mAlignmentType) & kHorizontalMask;
    if ((mFlags.mFlags & kHorizontalMask) == bits)
        return;
    mFlags.mFlags = (mFlags.mFlags & ~kHorizontalMask) | bits;
    MarkDirty();
}

void RenderObject_Text::SetAlignmentVertical(const TextAlignmentType& alignment) {
    const std::uint32_t bits = static_cast<std::uint32_t>(alignment.mAlignmentType) & kVerticalMask;
    if ((mFlags.mFlags & kVerticalMask) == bits)
        return;
    mFlags.mFlags = (mFlags.mFlags & ~kVerticalMask) | bits;
    MarkDirty();
}

void RenderObject_Text::SetBackground(bool on) {
    if (on == mFlags.Test(kFlagBackground))
        return;
    if (on)
        mFlags.Set(kFlagBackground);
    else
        mFlags.Clear(kFlagBackground);
    MarkDirty();
}

void RenderObject_Text::SetBackgroundColor(const Color& color) {
    if (color == mBackgroundColor)
        return;
    mBackgroundColor = color;
    MarkDirty();
}

void RenderObject_Text::SetShadowColor(const Color& color) {
    if (color == mShadowColor)
        return;
    mShadowColor = color;
    MarkDirty();
}

void RenderObject_Text::SetShadowHeight(float height) {
    mShadowHeight = height;
    if (height >= 0.1f)
        mFlags.Set(kFlagShadow);
    else
        mFlags.Clear(kFlagShadow);
}

void RenderObject_Text::SetTextWidth(float width) {
    mWrapWidth = Hundredfold(width);
    mbWrapWidthSet = true;
    if (mWrapWidth > 10.0f)
        mFlags.Set(kFlagWordWrap);
    else
        mFlags.Clear(kFlagWordWrap);
    MarkDirty();
}

void RenderObject_Text::SetMinWidth(float width) {
    mMinWidth = Hundredfold(width);
    MarkDirty();
}

void RenderObject_Text::SetMinHeight(float height) {
    mMinHeight = Hundredfold(height);
    MarkDirty();
}

void RenderObject_Text::SetExtrudeX(float extrude) {
    const float value = std::max(extrude, 0.0f);
    if (value == mExtrudeX)
        return;
    mExtrudeX = value;
    MarkDirty();
}

void RenderObject_Text::SetExtrudeY(float extrude) {
    const float value = std::max(extrude, 0.0f);
    if (value == mExtrudeY)
        return;
    mExtrudeY = value;
    MarkDirty();
}

void RenderObject_Text::SetConfine(bool on) {
    if (on)
        mFlags.Set(kFlagConfine);
    else
        mFlags.Clear(kFlagConfine);
}

void RenderObject_Text::SetMaxLines(int lines) {
    mMaxLines = lines;
    MarkDirty();
}

void RenderObject_Text::SetDialogTextName(const String& name) {
    if (name == mDialogTextName)
        return;
    mDialogTextName = name;
    MarkDirty();
}

void RenderObject_Text::SetDlgNodeName(const String& name) {
    if (name == mDlgNodeName)
        return;
    mDlgNodeName = name;
    MarkDirty();
}

void RenderObject_Text::SetDialogFileHandle(const HandleBase& file) {
    if (file.GetObjectInfo() == mhDialogResource.GetObjectInfo())
        return;
    mhDialogResource = file;
    MarkDirty();
}

void RenderObject_Text::SetDlgFileHandle(const HandleBase& file) {
    if (file.GetObjectInfo() == mhDlg.GetObjectInfo())
        return;
    mhDlg = file;
    MarkDirty();
}

// Paging operations ----------------------------------------------------------------------------

int RenderObject_Text::GetNumPages() {
    EnsurePages();
    return std::max(mPageStarts.GetSize() - 1, 0);
}

void RenderObject_Text::SetCurrentPage(int page) {
    EnsurePages();
    if (page == mCurrentPage || page < 0 || page > mPageStarts.GetSize() - 2)
        return;
    mCurrentPage = page;
    MarkDirty();
}

bool RenderObject_Text::AdvancePage() {
    PlaybackController* controller = mpPlaybackController.Get();
    if (controller == nullptr)
        return false;
    EnsurePages();
    const int count = mPageStarts.GetSize();
    const int length = count > 0 ? mPageStarts[count - 1] : 0;
    float fraction = 1.0f;
    // An empty text has no fraction to speak of: it counts as being at its end.
    if (mCurrentPage + 1 < count - 1 && length > 0)
        fraction = static_cast<float>(mPageStarts[mCurrentPage + 1]) / static_cast<float>(length);
    const float delta = controller->GetLength() * fraction - controller->GetTime();
    PlaybackController* root = controller->GetRoot();
    root->SetTime(std::min(root->GetTime() + delta, root->GetLength()));
    root->SetFlags(PlaybackFlags::kResynchronise);
    return true;
}
