#include "language/Font.h"

#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"

void MetaClassRegistration<TRect<float>>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<TRect<float>> b(description);
    b.Flags(kMetaClassNoSizeBlock);
    b.Member<&TRect<float>::left>("left");
    b.Member<&TRect<float>::right>("right");
    b.Member<&TRect<float>::top>("top");
    b.Member<&TRect<float>::bottom>("bottom");
}

void Font::GlyphInfo::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<GlyphInfo> b(description);
    b.Member<&GlyphInfo::mTexturePage>("mTexturePage");
    b.Member<&GlyphInfo::mGlyph>("mGlyph");
    b.Member<&GlyphInfo::mWidth>("mWidth");
    b.Member<&GlyphInfo::mHeight>("mHeight");
}

void Font::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Font> b(description);
    b.Extension("font");
    b.Member<&Font::mName>("mName");
    b.Member<&Font::mbFiltered>("mbFiltered");
    b.Member<&Font::mHeight>("mHeight");
    b.Member<&Font::mWiiScale>("mWiiScale");
    b.Member<&Font::mFontScale>("mFontScale");
    b.Member<&Font::mGlyphInfo>("mGlyphInfo");
    b.Member<&Font::mTexturePages>("mTexturePages");
    // The default walk's own result: a file cut short or malformed fails its load.
    b.Operation<eMetaOpSerialize>(&Meta::MetaOperation_Serialize);
}

const Font::GlyphInfo* Font::GetGlyph(unsigned char character) const {
    if (mGlyphInfo.IsEmpty())
        return nullptr;
    const int index = character;
    if (index < mGlyphInfo.GetSize()) {
        const GlyphInfo& glyph = mGlyphInfo[index];
        if (glyph.mGlyph.right != glyph.mGlyph.left)
            return &glyph;
    }
    return &mGlyphInfo[0];
}

const Z4Texture* Font::GetGlyphPage(const GlyphInfo& glyph) const {
    if (glyph.mTexturePage < 0 || glyph.mTexturePage >= mTexturePages.GetSize())
        return nullptr;
    return &mTexturePages[glyph.mTexturePage];
}
