#pragma once

// What the font_file fuzz target and its seed writer share: a full font, whose class table
// heads every input.
#include "language/Font.h"
#include "meta/MetaClassDescription_Typed.h"

namespace FontFuzz {

inline void RegisterTypes() {
    GetMetaClassDescription<Font>();
}

// Three glyph records (one without a glyph, one naming a page the font lacks) and one page.
inline void FillFull(Font& font) {
    font.mName = "Comic Sans MS_12";
    font.mHeight = 12.0f;
    font.mFontScale = 1.5f;
    const float rects[3][4] = {{0, 6, 0, 12}, {6, 6, 0, 12}, {6, 13, 0, 12}};
    for (int i = 0; i < 3; ++i) {
        Font::GlyphInfo* glyph = font.mGlyphInfo.AddNewElement();
        glyph->mTexturePage = i == 2 ? 4 : 0;
        glyph->mGlyph.left = rects[i][0];
        glyph->mGlyph.right = rects[i][1];
        glyph->mGlyph.top = rects[i][2];
        glyph->mGlyph.bottom = rects[i][3];
        glyph->mWidth = rects[i][1] - rects[i][0];
        glyph->mHeight = 12.0f;
    }
    font.mTexturePages.AddNewElement()->mName = "comic_page0.d3dtx";
}

} // namespace FontFuzz
