#include "language/TextLayout.h"

#include "language/TextAlignmentType.h"

#include <algorithm>
#include <limits>

const Font::GlyphInfo* TextLayout::Glyph(unsigned char c) const {
    return mpFont != nullptr ? mpFont->GetGlyph(c) : nullptr;
}

float TextLayout::Advance(unsigned char c) const {
    const Font::GlyphInfo* glyph = Glyph(c);
    if (glyph == nullptr)
        return 0.0f;
    if (c == '\t')
        return mSettings.mKerning * 2.0f * glyph->mWidth;
    return mSettings.mKerning * glyph->mWidth;
}

float TextLayout::NextWordWidth(int pos) const {
    float width = 0.0f;
    bool wordStarted = false;
    for (int i = std::max(pos, 0); i < Length(); ++i) {
        const unsigned char c = At(i);
        if (c == '\t' || IsLineBreak(c))
            break;
        if (c == ' ' && wordStarted)
            break;
        if (c != ' ')
            wordStarted = true;
        width += Advance(c);
    }
    return width;
}

bool TextLayout::WrapsAt(int i, float lineWidth) const {
    return mSettings.mbWordWrap && IsWhitespace(At(i)) && mSettings.mWrapWidth < NextWordWidth(i) + lineWidth;
}

float TextLayout::LineWidth(int pos) const {
    float width = 0.0f;
    for (int i = std::max(pos, 0); i < Length(); ++i) {
        const unsigned char c = At(i);
        if (IsLineBreak(c) || WrapsAt(i, width))
            break;
        width += Advance(c);
    }
    return width;
}

int TextLayout::SkipSpaces(int i) const {
    while (i < Length() && At(i) == ' ')
        ++i;
    return i;
}

int TextLayout::NextLineStart(int i, float& lineWidth) const {
    for (; i < Length(); ++i) {
        if (WrapsAt(i, lineWidth)) {
            const int skipped = SkipSpaces(i);
            return skipped > i ? skipped : i + 1;
        }
        if (IsLineBreak(At(i)))
            return i + 1;
        lineWidth += Advance(At(i));
    }
    return -1;
}

void TextLayout::ComputePages(DCArray<int>& starts) const {
    starts.ClearElements();
    starts.AppendElement(0);
    float lineWidth = 0.0f;
    int lines = 0;
    for (int next = NextLineStart(0, lineWidth); next >= 0; next = NextLineStart(next, lineWidth)) {
        lineWidth = 0.0f;
        ++lines;
        if (mSettings.mMaxLines > 0 && lines >= mSettings.mMaxLines) {
            starts.AppendElement(next);
            lines = 0;
        }
    }
    starts.AppendElement(Length());
}

float TextLayout::BlockHeight() const {
    int counter = 0;
    float lineWidth = 0.0f;
    for (int next = NextLineStart(0, lineWidth); next >= 0; next = NextLineStart(next, lineWidth)) {
        if (mSettings.mMaxLines > 0 && counter >= mSettings.mMaxLines - 1)
            break;
        ++counter;
        lineWidth = 0.0f;
    }
    return static_cast<float>(counter - 1) * Height();
}

float TextLayout::HorizontalStart(int pos) const {
    if ((mSettings.mAlignment & TextAlignmentType::eLeftJustified) != 0)
        return 0.0f;
    if ((mSettings.mAlignment & TextAlignmentType::eCentered) != 0)
        return -LineWidth(pos) / 2.0f;
    return -LineWidth(pos);
}

float TextLayout::VerticalStart() const {
    if ((mSettings.mAlignment & TextAlignmentType::eTop) != 0)
        return -Height();
    if ((mSettings.mAlignment & TextAlignmentType::eBottom) != 0)
        return BlockHeight() + Height();
    return BlockHeight() * 0.5f;
}

bool TextLayout::DrawWrapsAt(int i, float penX) const {
    // Right-justified lines run from -width to 0; centred ones are measured across both halves.
    const float limit = (mSettings.mAlignment & TextAlignmentType::eRightJustified) != 0 ? 0.0f : mSettings.mWrapWidth;
    const float pos = (mSettings.mAlignment & TextAlignmentType::eCentered) != 0 ? 2.0f * penX : penX;
    return limit < NextWordWidth(i) + pos;
}

float TextLayout::PenAdvance(const Font::GlyphInfo* glyph) const {
    if (glyph == nullptr || !(glyph->mWidth > 0.0f || mSettings.mbRenderEmptyChars))
        return 0.0f;
    return mSettings.mKerning * glyph->mWidth;
}

float TextLayout::TabAdvance() const {
    const Font::GlyphInfo* space = Glyph(' ');
    return space != nullptr ? 2.0f * space->mWidth : 0.0f;
}

TextLayout::Bounds TextLayout::PlaceGlyphs(int begin, int end, std::vector<PlacedGlyph>& placed) const {
    constexpr float kHuge = std::numeric_limits<float>::max();
    float minX = kHuge;
    float maxX = -kHuge;
    float minY = kHuge;
    float maxY = -kHuge;
    end = std::min(end, Length());
    const float lineAdvance = Height() * mSettings.mLeading;
    float penX = HorizontalStart(begin);
    float penY = VerticalStart();
    int lines = 0;
    int lastWrap = begin - 1;
    for (int i = std::max(begin, 0); i < end;) {
        const unsigned char c = At(i);
        if (mSettings.mbWordWrap && IsWhitespace(c) && DrawWrapsAt(i, penX)) {
            const int skipped = SkipSpaces(i);
            if (lines == mSettings.mMaxLines - 1)
                break;
            ++lines;
            const int next = skipped > i ? skipped : i + 1;
            lastWrap = i;
            penX = HorizontalStart(next);
            penY -= lineAdvance;
            i = next;
            continue;
        }
        if (mSettings.mbWordWrap && !IsWhitespace(c) && penX > mSettings.mWrapWidth) {
            if (lines == mSettings.mMaxLines - 1)
                break;
            ++lines;
            penX = HorizontalStart(lastWrap + 1);
            penY -= lineAdvance;
        }
        if (IsLineBreak(c)) {
            penX = HorizontalStart(i + 1);
            penY -= lineAdvance;
            ++i;
            continue;
        }
        if (c == '\t') {
            penX += TabAdvance();
            ++i;
            continue;
        }
        const Font::GlyphInfo* glyph = Glyph(c);
        if (glyph != nullptr && (glyph->mWidth > 0.0f || mSettings.mbRenderEmptyChars)) {
            if (c != ' ')
                placed.push_back({glyph, penX, penY});
            minX = std::min(minX, penX);
            penX += mSettings.mKerning * glyph->mWidth;
            maxX = std::max(maxX, penX);
            minY = std::min(minY, penY);
            maxY = std::max(maxY, penY + glyph->mHeight);
        }
        ++i;
    }
    Bounds bounds;
    if (minX <= maxX && minY <= maxY)
        bounds = {minX, maxX, minY, maxY};
    return bounds;
}

int TextLayout::GetLines(DCArray<String>* lines) const {
    int count = 1;
    String line;
    float penX = HorizontalStart(0);
    int lastWrap = -1;
    const auto endLine = [&] {
        if (lines != nullptr)
            lines->AppendElement(line);
        line.clear();
        ++count;
    };
    for (int i = 0; i < Length();) {
        const unsigned char c = At(i);
        line.push_back(static_cast<char>(c));
        if (mSettings.mbWordWrap && IsWhitespace(c) && DrawWrapsAt(i, penX)) {
            const int skipped = SkipSpaces(i);
            if (count == mSettings.mMaxLines - 1)
                break;
            endLine();
            const int next = skipped > i ? skipped : i + 1;
            lastWrap = i;
            penX = HorizontalStart(next);
            i = next;
            continue;
        }
        if (mSettings.mbWordWrap && !IsWhitespace(c) && penX > mSettings.mWrapWidth) {
            if (count == mSettings.mMaxLines - 1)
                break;
            endLine();
            penX = HorizontalStart(lastWrap + 1);
        }
        if (IsLineBreak(c)) {
            endLine();
            penX = HorizontalStart(i + 1);
        } else if (c == '\t') {
            penX += TabAdvance();
        } else {
            penX += PenAdvance(Glyph(c));
        }
        ++i;
    }
    if (lines != nullptr)
        lines->AppendElement(line);
    return count;
}
