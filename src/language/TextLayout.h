#pragma once

#include "containers/DCArray.h"
#include "core/String.h"
#include "language/Font.h"

#include <cstdint>
#include <vector>

// How a text object measures, wraps, pages and places one text with one font: the rules the
// text render object draws by, over plain values so that scripts can measure any text. Lengths
// are font units. A null font measures every character as 0 wide and every line as 0 high.
class TextLayout {
public:
    struct Settings {
        float mKerning = 1.0f;   // factor on every advance
        float mLeading = 1.0f;   // factor on the line advance of the draw
        float mWrapWidth = 0.0f; // font units
        bool mbWordWrap = false;
        int mMaxLines = 0;            // lines per page; 0 or less: no limit
        std::uint32_t mAlignment = 0; // TextAlignmentType bits, horizontal and vertical
        bool mbRenderEmptyChars = false;
    };

    // One character placed by the draw walk: its glyph's quad at (x, y), w x h.
    struct PlacedGlyph {
        const Font::GlyphInfo* mpGlyph = nullptr;
        float mX = 0.0f;
        float mY = 0.0f;
    };

    // The box of everything the draw walk advanced over; empty (all 0) when nothing was.
    struct Bounds {
        float mLeft = 0.0f;
        float mRight = 0.0f;
        float mBottom = 0.0f;
        float mTop = 0.0f;
    };

    TextLayout(const Font* font, const String& text, const Settings& settings)
        : mpFont(font), mText(text), mSettings(settings) {}

    static bool IsWhitespace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool IsLineBreak(unsigned char c) { return c == '\n' || c == '\r'; }

    // The glyph of a character (glyph 0 for a missing or empty one); null for a font without
    // glyphs.
    const Font::GlyphInfo* Glyph(unsigned char c) const;
    // Kerning x the glyph's width; a tab counts twice its glyph's width.
    float Advance(unsigned char c) const;
    // Advances from pos up to a tab or line break, or a space after something that is not a
    // space (leading spaces count); 0 at or past the end.
    float NextWordWidth(int pos) const;
    // Advances from pos up to a line break, or the whitespace where word wrap would break.
    float LineWidth(int pos) const;
    // Character index of each page start, then the text length.
    void ComputePages(DCArray<int>& starts) const;
    // (breaks counted while below max lines - 1, minus 1) x the font's height.
    float BlockHeight() const;
    // Pen x at the start of the line beginning at pos: 0 left justified, -width / 2 centred,
    // -width otherwise.
    float HorizontalStart(int pos) const;
    // Pen y of the first line: -height for top, block height + height for bottom, half the block
    // height otherwise.
    float VerticalStart() const;
    // Walks [begin, end) as the draw does: appends the quads of the characters drawn (not
    // spaces) in text order and answers the bounds. The walk ends at a wrap or forced break on
    // the last line of a page.
    Bounds PlaceGlyphs(int begin, int end, std::vector<PlacedGlyph>& placed) const;
    // The lines as the draw breaks them, counted from 1 (see RenderObject_Text::GetLines).
    int GetLines(DCArray<String>* lines) const;

private:
    int Length() const { return static_cast<int>(mText.size()); }
    unsigned char At(int i) const { return static_cast<unsigned char>(mText[static_cast<std::size_t>(i)]); }
    float Height() const { return mpFont != nullptr ? mpFont->mHeight : 0.0f; }
    // The break test of the measuring and paging walks.
    bool WrapsAt(int i, float lineWidth) const;
    // The break test of the draw walk at a whitespace character with the pen at penX.
    bool DrawWrapsAt(int i, float penX) const;
    // What the draw walk moves the pen by for a character that is neither a break nor a tab
    // (0 for one it skips).
    float PenAdvance(const Font::GlyphInfo* glyph) const;
    float TabAdvance() const;
    // Adds the advances from i on to lineWidth up to the next break of the measuring walk (a
    // wrap at whitespace, a line break); where the next line starts, -1 when the text ends first.
    int NextLineStart(int i, float& lineWidth) const;
    // The first index from i on that is not a space.
    int SkipSpaces(int i) const;

    const Font* mpFont;
    const String& mText;
    Settings mSettings;
};
