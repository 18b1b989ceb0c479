// The text object's layout: its text source, pages, reveal, glyph quads and background panel.
#include "core/Console.h"
#include "language/LanguageHooks.h"
#include "language/RenderObject_Text.h"
#include "language/TextLayout.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constinit bool gRenderEmptyChars = false;

// The panel's 14 triangles: a rectangle with bevelled corners around the text.
constexpr std::uint16_t kPanelIndices[42] = {0, 1, 3, 3, 1, 4,  2, 3,  6,  6, 3, 7, 7, 3, 4, 7, 4, 8,  8,  4, 5,
                                             8, 5, 9, 7, 8, 10, 8, 11, 10, 2, 0, 3, 4, 1, 5, 6, 7, 10, 11, 8, 9};

void PutVertex(Z4VertexBuffer& buffer, int index, std::initializer_list<float> values) {
    const std::size_t size = values.size() * sizeof(float);
    const std::size_t offset = static_cast<std::size_t>(index) * static_cast<std::size_t>(buffer.mVertSize);
    if (index < 0 || index >= buffer.mNumVerts || size > static_cast<std::size_t>(buffer.mVertSize) ||
        offset + size > buffer.GetByteSize())
        return;
    std::memcpy(buffer.GetData() + offset, values.begin(), size);
}

void PutIndex(Z4IndexBuffer& buffer, int index, std::uint16_t value) {
    const std::size_t offset = static_cast<std::size_t>(index) * sizeof(std::uint16_t);
    if (index < 0 || offset + sizeof(value) > buffer.mData.size())
        return;
    std::memcpy(buffer.mData.data() + offset, &value, sizeof(value));
}

bool MakeBuffer(Z4VertexBuffer& buffer, int count, int components, int slot) {
    const bool made = buffer.Create(count, components * static_cast<int>(sizeof(float)), 0, 1);
    buffer.SetAttribute(slot, 0, components, 1);
    return made;
}

} // namespace

void RenderObject_Text::SetRenderEmptyChars(bool on) {
    gRenderEmptyChars = on;
}

bool RenderObject_Text::GetRenderEmptyChars() {
    return gRenderEmptyChars;
}

Font* RenderObject_Text::GetFont() const {
    if (mhFont.IsEmpty())
        return nullptr;
    // A name found nowhere is not handed to the cache, which would report a failed load each time.
    if (!mhFont.IsLoaded() && !mhFont.ObjectExists())
        return nullptr;
    return mhFont.GetObject();
}

TextLayout::Settings RenderObject_Text::MakeLayoutSettings(const Font* font) const {
    TextLayout::Settings settings;
    settings.mKerning = mKerning;
    settings.mLeading = mLeading;
    settings.mWrapWidth = mWrapWidth;
    // A font scale of 0 would make every width infinite: the wrap width stays as given.
    if (font != nullptr && font->mFontScale != 0.0f)
        settings.mWrapWidth = mWrapWidth / font->mFontScale;
    settings.mbWordWrap = mFlags.Test(kFlagWordWrap);
    settings.mMaxLines = mMaxLines;
    settings.mAlignment = mFlags.mFlags & (kHorizontalMask | kVerticalMask);
    settings.mbRenderEmptyChars = gRenderEmptyChars;
    return settings;
}

void RenderObject_Text::ResolveText() {
    const LanguageHooks& hooks = GetLanguageHooks();
    String text;
    if (!mhDialogResource.IsEmpty() && hooks.mpFindDialogText != nullptr) {
        const TextSourceResult result = hooks.mpFindDialogText(mhDialogResource, mDialogTextName, &text);
        if (result == eTextSourceFound)
            mText = text;
        if (result != eTextSourceUnused)
            return;
    }
    if (!mhDlg.IsEmpty() && !mDlgNodeName.empty() && hooks.mpFindDlgNodeText != nullptr) {
        const TextSourceResult result = hooks.mpFindDlgNodeText(mhDlg, mDlgNodeName, &text);
        if (result == eTextSourceFound)
            mText = text;
        if (result != eTextSourceUnused)
            return;
    }
    mText = mTextString;
}

void RenderObject_Text::ComputePages() {
    const Font* font = GetFont();
    TextLayout(font, mText, MakeLayoutSettings(font)).ComputePages(mPageStarts);
}

void RenderObject_Text::EnsurePages() {
    if (!mPageStarts.IsEmpty() && !mbLayoutDirty)
        return;
    ResolveText();
    ComputePages();
}

float RenderObject_Text::GetRevealFraction() const {
    if (mPercentToDisplay < 1.0f)
        return mPercentToDisplay;
    const PlaybackController* controller = mpPlaybackController.Get();
    if (controller != nullptr && controller->GetLength() > kRevealLeadSeconds) {
        const float fraction = controller->GetTime() / (controller->GetLength() - kRevealLeadSeconds);
        return std::min(std::max(fraction, 0.0f), 1.0f);
    }
    return 1.0f;
}

int RenderObject_Text::PageForFraction(float fraction) const {
    const int count = mPageStarts.GetSize();
    if (count < 2)
        return 0;
    const float length = static_cast<float>(mPageStarts[count - 1]);
    // An empty text is one empty page.
    if (length <= 0.0f)
        return 0;
    int k = count;
    for (int i = 0; i < count; ++i) {
        if (fraction < static_cast<float>(mPageStarts[i]) / length) {
            k = i;
            break;
        }
    }
    return std::max(std::min(count - 2, k - 1), 0);
}

int RenderObject_Text::GetPageAtDisplayPosition() {
    EnsurePages();
    return PageForFraction(GetRevealFraction());
}

int RenderObject_Text::GetVisibleGlyphCount(int texturePage) {
    EnsurePages();
    const int count = mPageStarts.GetSize();
    if (count < 2 || mCurrentPage < 0 || mCurrentPage > count - 2)
        return 0;
    const int begin = mPageStarts[mCurrentPage];
    const int end = mPageStarts[mCurrentPage + 1];
    int shown = end - begin;
    const float fraction = GetRevealFraction();
    if (fraction < 1.0f) {
        const float length = static_cast<float>(mPageStarts[count - 1]);
        const float start = length > 0.0f ? static_cast<float>(begin) / length : 0.0f;
        const float stop = length > 0.0f ? static_cast<float>(end) / length : 0.0f;
        if (stop <= start) {
            // An empty page (or text) has nothing to reveal.
            shown = 0;
        } else {
            const float revealed = (fraction - start) / (stop - start) * mPlaybackSpeed * static_cast<float>(shown);
            // Clamped in float: a speed far above 1 (or NaN) must not overflow the conversion.
            const float clamped = revealed > 0.0f ? std::min(revealed, static_cast<float>(shown)) : 0.0f;
            shown = std::min(shown, static_cast<int>(clamped));
        }
    }
    const Font* font = GetFont();
    if (font == nullptr)
        return 0;
    int visible = 0;
    for (int i = begin; i < begin + shown && i < static_cast<int>(mText.size()); ++i) {
        const auto c = static_cast<unsigned char>(mText[static_cast<std::size_t>(i)]);
        if (TextLayout::IsWhitespace(c))
            continue;
        const Font::GlyphInfo* glyph = font->GetGlyph(c);
        if (glyph != nullptr && glyph->mTexturePage == texturePage)
            ++visible;
    }
    return visible;
}

float RenderObject_Text::GetWidth() {
    EnsurePages();
    return GetWidth(mText);
}

float RenderObject_Text::GetWidth(const String& text) {
    const Font* font = GetFont();
    return TextLayout(font, text, MakeLayoutSettings(font)).LineWidth(0);
}

float RenderObject_Text::GetHeight() {
    EnsurePages();
    return GetHeight(mText);
}

float RenderObject_Text::GetHeight(const String& text) {
    const Font* font = GetFont();
    return TextLayout(font, text, MakeLayoutSettings(font)).BlockHeight();
}

float RenderObject_Text::GetLineHeight() {
    const Font* font = GetFont();
    return font != nullptr ? font->mHeight * mLeading : 0.0f;
}

int RenderObject_Text::GetLines(const String& text, DCArray<String>* lines) {
    EnsurePages();
    const Font* font = GetFont();
    return TextLayout(font, text, MakeLayoutSettings(font)).GetLines(lines);
}

void RenderObject_Text::Update() {
    EnsurePages();
    const int page = PageForFraction(GetRevealFraction());
    if (mbLayoutDirty || page != mCurrentPage) {
        mCurrentPage = page;
        Layout();
    }
}

void RenderObject_Text::ClearGeometry() {
    mGlyphVertexCount = 0;
    mIndexCounts = {};
    mPanelIndices.Create(0, Z4IndexBuffer::kFormat16);
}

void RenderObject_Text::Layout() {
    mbLayoutDirty = false;
    Font* font = GetFont();
    if (font == nullptr)
        return;
    ResolveText();
    ComputePages();
    if (mText.empty() && !mFlags.Test(kFlagBackground)) {
        ClearGeometry();
        return;
    }
    const int pages = mPageStarts.GetSize() - 1;
    mCurrentPage = std::max(std::min(mCurrentPage, pages - 1), 0);
    const int begin = mPageStarts[mCurrentPage];
    const int end = mPageStarts[mCurrentPage + 1];
    const int characters = end - begin;
    if (characters > kMaxIndices / 6)
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Text is too long...\n");
    BuildGlyphs(*font, begin, end);
    if (mFlags.Test(kFlagBackground))
        BuildPanel();
    else
        mPanelIndices.Create(0, Z4IndexBuffer::kFormat16);
}

void RenderObject_Text::BuildGlyphs(const Font& font, int begin, int end) {
    // Vertex 4k + 3 must stay addressable by a 16-bit index: later glyphs are left out.
    const int capacity = std::min(std::max(end - begin, 0), kMaxGlyphsPerPage);
    MakeBuffer(mGlyphPositions, 4 * capacity, 3, 0);
    MakeBuffer(mGlyphTexCoords, 4 * capacity, 2, 3);
    mGlyphIndices.Create(6 * capacity, Z4IndexBuffer::kFormat16);
    mGlyphPositions.Lock(false);
    mGlyphTexCoords.Lock(false);
    mGlyphIndices.Lock();
    mGlyphVertexCount = 4 * capacity;
    mIndexCounts = {};

    std::vector<TextLayout::PlacedGlyph> placed;
    const TextLayout layout(&font, mText, MakeLayoutSettings(&font));
    const TextLayout::Bounds bounds = layout.PlaceGlyphs(begin, end, placed);
    mBoundsLeft = bounds.mLeft;
    mBoundsRight = bounds.mRight;
    mBoundsBottom = bounds.mBottom;
    mBoundsTop = bounds.mTop;

    // Pages in order, so each page's indices form one range after the previous page's.
    int k = 0;
    const int pages = std::min(font.mTexturePages.GetSize(), kMaxTexturePages);
    for (int t = 0; t < pages; ++t) {
        mIndexCounts[static_cast<std::size_t>(t)] = 6 * k;
        for (const TextLayout::PlacedGlyph& glyph : placed) {
            if (glyph.mpGlyph->mTexturePage != t)
                continue;
            if (k >= capacity)
                break;
            const float x = glyph.mX;
            const float y = glyph.mY;
            const float w = glyph.mpGlyph->mWidth;
            const float h = glyph.mpGlyph->mHeight;
            const TRect<float>& uv = glyph.mpGlyph->mGlyph;
            PutVertex(mGlyphPositions, 4 * k + 0, {x, y + h, 1.0f});
            PutVertex(mGlyphPositions, 4 * k + 1, {x, y, 1.0f});
            PutVertex(mGlyphPositions, 4 * k + 2, {x + w, y, 1.0f});
            PutVertex(mGlyphPositions, 4 * k + 3, {x + w, y + h, 1.0f});
            PutVertex(mGlyphTexCoords, 4 * k + 0, {uv.left, uv.top});
            PutVertex(mGlyphTexCoords, 4 * k + 1, {uv.left, uv.bottom});
            PutVertex(mGlyphTexCoords, 4 * k + 2, {uv.right, uv.bottom});
            PutVertex(mGlyphTexCoords, 4 * k + 3, {uv.right, uv.top});
            const auto first = static_cast<std::uint16_t>(4 * k);
            const std::uint16_t quad[6] = {first,
                                           static_cast<std::uint16_t>(first + 1),
                                           static_cast<std::uint16_t>(first + 2),
                                           static_cast<std::uint16_t>(first + 2),
                                           static_cast<std::uint16_t>(first + 3),
                                           first};
            for (int j = 0; j < 6; ++j)
                PutIndex(mGlyphIndices, 6 * k + j, quad[j]);
            ++k;
            mIndexCounts[static_cast<std::size_t>(t)] = 6 * k;
        }
    }
    // The rest of the indices stay 0 (Create cleared them).
    mGlyphPositions.Unlock();
    mGlyphTexCoords.Unlock();
    mGlyphIndices.Unlock();
}

void RenderObject_Text::BuildPanel() {
    float left = mBoundsLeft;
    float right = mBoundsRight;
    float bottom = mBoundsBottom;
    float top = mBoundsTop;
    const std::uint32_t alignment = mFlags.mFlags;
    if (right - left < mMinWidth) {
        if ((alignment & TextAlignmentType::eLeftJustified) != 0) {
            right = mMinWidth;
        } else if ((alignment & TextAlignmentType::eCentered) != 0) {
            left = -mMinWidth / 2.0f;
            right = mMinWidth / 2.0f;
        } else {
            left = right - mMinWidth;
        }
    }
    if (top - bottom < mMinHeight) {
        if ((alignment & TextAlignmentType::eTop) != 0) {
            bottom = top - mMinHeight;
        } else if ((alignment & TextAlignmentType::eBottom) != 0) {
            top = mMinHeight;
        } else {
            const float half = (mMinHeight - (top - bottom)) / 2.0f;
            top += half;
            bottom -= half;
        }
    }
    const float ex = mExtrudeX;
    const float ey = mExtrudeY;
    const float corners[12][2] = {
        {left - ex, top}, {left - ex, bottom},  {left, top + ey},  {left, top},
        {left, bottom},   {left, bottom - ey},  {right, top + ey}, {right, top},
        {right, bottom},  {right, bottom - ey}, {right + ex, top}, {right + ex, bottom},
    };
    MakeBuffer(mPanelPositions, 12, 3, 0);
    MakeBuffer(mPanelTexCoords, 12, 2, 3);
    mPanelIndices.Create(42, Z4IndexBuffer::kFormat16);
    mPanelPositions.Lock(false);
    mPanelTexCoords.Lock(false);
    mPanelIndices.Lock();
    for (int v = 0; v < 12; ++v) {
        PutVertex(mPanelPositions, v, {corners[v][0], corners[v][1], 1.0f});
        PutVertex(mPanelTexCoords, v, {0.0f, 0.0f});
    }
    for (int i = 0; i < 42; ++i)
        PutIndex(mPanelIndices, i, kPanelIndices[i]);
    mPanelPositions.Unlock();
    mPanelTexCoords.Unlock();
    mPanelIndices.Unlock();
}
