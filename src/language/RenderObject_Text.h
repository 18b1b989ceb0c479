#pragma once

#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "core/String.h"
#include "core/math/Color.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "language/Font.h"
#include "language/TextAlignmentType.h"
#include "language/TextLayout.h"
#include "meta/ColorType.h"
#include "meta/Flags.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "playback/PlaybackController.h"
#include "renderframe/Z4Buffers.h"
#include "resources/Handle.h"
#include "scene/RenderObjectInterface.h"

#include <array>
#include <cstdint>

class Agent;
class PropertySet;
class Scene;

// A block of text drawn for one agent: on screen in reference-screen pixels (optionally at the
// depth of the agent), with a font, colour, shadow, a bevelled background panel, word wrap, pages
// of a fixed number of lines and a gradual reveal timed by a playback controller. Every setting is
// a key of the agent's runtime set whose name begins with "Text"; the object observes them once
// attached (SetAgent). The text is "Text String", or a named text of a classic dialog resource,
// or a Text node of a Dialog 2.0 document (both through LanguageHooks, as their libraries sit
// above this one).
//
// Geometry is rebuilt only when a layout key changes or the page shown changes; revealing text
// only changes how many triangles are drawn. Lengths are in font units; the draw maps them to
// reference pixels. Object data of the agent's node under the empty Symbol (TextModule). Main
// thread only.
class RenderObject_Text : public RenderObjectInterface {
public:
    // mFlags bits.
    static constexpr std::uint32_t kHorizontalMask = 0x7;
    static constexpr std::uint32_t kVerticalMask = 0x38;
    static constexpr std::uint32_t kFlagShadow = 0x40;
    static constexpr std::uint32_t kFlagBackground = 0x80;
    static constexpr std::uint32_t kFlagWordWrap = 0x100;
    static constexpr std::uint32_t kFlagConfine = 0x200;

    // The font's texture pages the layout builds and the draw visits; glyphs on other pages are
    // left out.
    static constexpr int kMaxTexturePages = 4;
    // 16-bit indices address 65536 vertices: the glyphs of a page past this many are left out.
    static constexpr int kMaxGlyphsPerPage = 16383;
    // A page whose 6 indices per character pass this logs "Text is too long...".
    static constexpr int kMaxIndices = 65535;
    // The render pass the text draws in (pass bit 0x20, the alpha pass) and its effect.
    static constexpr int kTextPass = 5;
    static constexpr int kTextEffect = 5;
    // A controller shows the whole text this many seconds before it ends.
    static constexpr float kRevealLeadSeconds = 0.75f;

    static constexpr const char* kDialogFileKey = "Text Dialog File";
    static constexpr const char* kDlgFileKey = "Text Dialog 2.0 File";

    // No agent, not in a scene's list: every field at its constructor default.
    RenderObject_Text() = default;
    // Joins the scene's render list (null: none).
    explicit RenderObject_Text(Scene* scene) : RenderObjectInterface(scene) {}
    RenderObject_Text(const RenderObject_Text&) = delete;
    RenderObject_Text& operator=(const RenderObject_Text&) = delete;
    // Removes this object's key callbacks from the agent's set and lets the controller go.
    ~RenderObject_Text() override;

    // Stores the agent, binds the thirty text keys of its runtime set (in the order of the
    // module file) and delivers each key's current value once. A previous agent's bindings
    // are removed first.
    void SetAgent(const Ptr<Agent>& agent);

    // Holds the controller that times the reveal (null: none), releasing the previous one.
    void SetPlaybackController(PlaybackController* controller) { mpPlaybackController = controller; }
    PlaybackController* GetPlaybackController() const { return mpPlaybackController.Get(); }

    // Paging and measuring (each computes the pages first when they are missing or stale) -----
    // The number of page starts minus 1.
    int GetNumPages();
    // A page from 0 to the last is stored and the layout marked dirty; any other is ignored. The
    // next layout replaces it with the page the reveal fraction selects.
    void SetCurrentPage(int page);
    int GetCurrentPage() const { return mCurrentPage; }
    // The page the reveal fraction has reached (what the next Update would show).
    int GetPageAtDisplayPosition();
    // Moves the root of the controller to the time at which the next page begins (the end after
    // the last page) and asks its sounds to resynchronise; false without a controller.
    bool AdvancePage();
    // The width of the first line of the text, or of text (font units).
    float GetWidth();
    float GetWidth(const String& text);
    // (breaks counted up to max lines - 1, minus 1) x the font's mHeight: -mHeight for one line.
    float GetHeight();
    float GetHeight(const String& text);
    // The font's mHeight x leading; 0 without a font.
    float GetLineHeight();
    // "Text Scale".
    float GetScale() const { return mScale; }
    // The lines of text as the draw breaks them, counted from 1; a wrap or forced break at max
    // lines - 1 ends the walk. Each line keeps the character it broke at; spaces skipped after
    // a wrap break belong to no line.
    int GetLines(const String& text, DCArray<String>* lines);
    int GetNumLines(const String& text) { return GetLines(text, nullptr); }

    // The page starts (character indices, then the text length) of the last paging.
    const DCArray<int>& GetPageStarts() const { return mPageStarts; }
    // The fraction of the text shown: "Text Percent To Display" below 1, else the controller's
    // time over its length less kRevealLeadSeconds (when longer), else 1.
    float GetRevealFraction() const;
    // The characters of the current page drawn on texture page t (0 .. 3) at the reveal fraction.
    int GetVisibleGlyphCount(int texturePage);

    // The frame's steps --------------------------------------------------------------------------
    // Picks the page the reveal fraction selects and lays the text out when the layout is dirty
    // or the page changed.
    void Update();
    // Takes the text from its source, pages it and builds the current page's glyph quads (and
    // the panel with the background on).
    void Layout();
    bool IsLayoutDirty() const { return mbLayoutDirty; }

    // RenderObjectInterface.
    void Prepare() override {}
    // The panel, then the shadow, then the text, as records of pass kTextPass with the page
    // textures; nothing when a draw condition fails (see the cpp).
    void Collect(const RenderContext& context) override;

    // Whether characters whose glyph has no width still take a place in the draw (a script
    // switch, off at start).
    static void SetRenderEmptyChars(bool on);
    static bool GetRenderEmptyChars();

    static void RegisterMetaClass(MetaClassDescription* description);

    // Key setters (the bound callbacks) ----------------------------------------------------------
    void SetColor(const Color& color);
    void SetFont(const Handle<Font>& font);
    void SetScale(float scale) { mScale = scale; }
    void SetScaleNonProportional(const Vector3& scale) { mScaleNonProportional = scale; }
    void SetKerning(float kerning);
    void SetLeading(float leading);
    void SetText(const String& text);
    void SetAlignmentHorizontal(const TextAlignmentType& alignment);
    void SetAlignmentVertical(const TextAlignmentType& alignment);
    void SetBackground(bool on);
    void SetBackgroundColor(const Color& color);
    void SetShadowColor(const Color& color);
    void SetShadowHeight(float height);
    void SetTextWidth(float width);
    void SetMinWidth(float width);
    void SetMinHeight(float height);
    void SetExtrudeX(float extrude);
    void SetExtrudeY(float extrude);
    void SetOffset(const Vector3& offset) { mOffset = offset; }
    void SetConfine(bool on);
    void SetReferenceScreenSize(const Vector2& size) { mReferenceScreenSize = size; }
    void SetMaxLines(int lines);
    void SetPlaybackSpeed(float speed) { mPlaybackSpeed = speed; }
    void SetPercentToDisplay(float percent) { mPercentToDisplay = percent; }
    void SetLayer(int layer) { SetRenderLayer(layer); }
    void SetDialogTextName(const String& name);
    void SetDlgNodeName(const String& name);
    void SetWorldSpaceZ(bool on) { mbWorldSpaceZ = on; }
    // The two document keys hold handle types of libraries above this one: their binders
    // (LanguageHooks) instantiate these for Handle<DialogResource> and Handle<Dlg>.
    template <class H> void SetDialogFile(const H& file) { SetDialogFileHandle(file); }
    template <class H> void SetDlgFile(const H& file) { SetDlgFileHandle(file); }
    void SetDialogFileHandle(const HandleBase& file);
    void SetDlgFileHandle(const HandleBase& file);

    // Fields, constructor defaults (the module file's defaults differ; SetAgent delivers them).
    Handle<Font> mhFont;
    Z4VertexBuffer mGlyphPositions;
    Z4VertexBuffer mGlyphTexCoords;
    std::int32_t mGlyphVertexCount = 0;
    Z4IndexBuffer mGlyphIndices;
    Z4VertexBuffer mPanelPositions;
    Z4VertexBuffer mPanelTexCoords;
    Z4IndexBuffer mPanelIndices;
    HandleBase mhDialogResource;
    String mDialogTextName;
    HandleBase mhDlg;
    String mDlgNodeName;
    bool mbLayoutDirty = false;
    Flags mFlags;
    bool mbDraw = true;
    String mText;
    float mScale = 1.0f;
    Vector3 mScaleNonProportional{1.0f, 1.0f, 1.0f};
    float mKerning = 1.0f;
    float mLeading = 1.0f;
    Color mColor{1.0f, 1.0f, 1.0f, 1.0f};
    float mShadowHeight = 2.0f;
    float mWrapWidth = 0.0f;
    bool mbWrapWidthSet = false;
    float mMinWidth = 0.0f;
    float mMinHeight = 0.0f;
    float mExtrudeX = 20.0f;
    float mExtrudeY = 20.0f;
    float mPercentToDisplay = 1.0f;
    Vector3 mOffset{0.0f, 0.0f, 0.0f};
    Color mBackgroundColor{0.5f, 0.0f, 0.0f, 1.0f};
    Color mShadowColor{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t mMaxLines = 2;
    std::int32_t mCurrentPage = 0;
    DCArray<int> mPageStarts;
    Vector2 mReferenceScreenSize{800.0f, 450.0f};
    Ptr<PlaybackController> mpPlaybackController;
    float mPlaybackSpeed = 0.0f;
    bool mbWorldSpaceZ = false;
    // Running index counts of the glyph index buffer after each texture page's glyphs.
    std::array<std::int32_t, kMaxTexturePages> mIndexCounts{};
    // The text's bounds of the last layout (font units): left, right, bottom, top.
    float mBoundsLeft = 0.0f;
    float mBoundsRight = 0.0f;
    float mBoundsBottom = 0.0f;
    float mBoundsTop = 0.0f;

private:
    // What the text measures and draws with: the font when it is loaded or can be loaded.
    Font* GetFont() const;
    // The layout rules of the current settings for the font (wrap width in its units).
    TextLayout::Settings MakeLayoutSettings(const Font* font) const;
    void MarkDirty() { mbLayoutDirty = true; }
    void ReleaseAgentBindings();
    // The text from its source (dialog text, Dlg Text node, else "Text String").
    void ResolveText();
    void ComputePages();
    void EnsurePages();
    int PageForFraction(float fraction) const;
    void BuildGlyphs(const Font& font, int begin, int end);
    void BuildPanel();
    void ClearGeometry();

    String mTextString; // "Text String" as delivered
};
META_TYPE_NAME(RenderObject_Text, "class RenderObject_Text");
