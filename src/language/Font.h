#pragma once

#include "containers/DCArray.h"
#include "core/String.h"
#include "core/math/Rect.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaClassRegistration.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "render/Z4Texture.h"

#include <cstddef>
#include <cstdint>
#include <new>

// A texture cannot be assigned: the font's array of pages rebuilds a page in place wherever
// other arrays assign an element (removing, inserting, setting).
template <> inline void DCArray<Z4Texture>::RemoveElement(int index) {
    if (!InRange(index))
        return;
    for (int i = index; i < mSize - 1; ++i) {
        mpStorage[i].~Z4Texture();
        ::new (static_cast<void*>(mpStorage + i)) Z4Texture(mpStorage[i + 1]);
    }
    DestroyElements(mSize - 1);
}

template <>
inline void DCArray<Z4Texture>::SetElement(int index, const void*, const void* value, MetaClassDescription*) {
    if (!InRange(index) || value == mpStorage + index)
        return;
    mpStorage[index].~Z4Texture();
    if (value != nullptr)
        ::new (static_cast<void*>(mpStorage + index)) Z4Texture(*static_cast<const Z4Texture*>(value));
    else
        ::new (static_cast<void*>(mpStorage + index)) Z4Texture();
}

template <>
inline void DCArray<Z4Texture>::AddElement(int index, const void* key, const void* value,
                                           MetaClassDescription* valueDescription) {
    if (index < 0 || index > mSize)
        return;
    const std::ptrdiff_t offset = value != nullptr ? OffsetInStorage(value) : -1;
    if (AddNewElement() == nullptr)
        return;
    for (int i = mSize - 1; i > index; --i) {
        mpStorage[i].~Z4Texture();
        ::new (static_cast<void*>(mpStorage + i)) Z4Texture(mpStorage[i - 1]);
    }
    if (offset >= 0) {
        const bool shifted = offset / static_cast<std::ptrdiff_t>(sizeof(Z4Texture)) >= index;
        value = reinterpret_cast<const unsigned char*>(mpStorage) + offset + (shifted ? sizeof(Z4Texture) : 0);
    }
    SetElement(index, key, value, valueDescription);
}

// A bitmap font, the resource of "font" files: its name, scaling values, one glyph record per
// character byte and the texture pages the glyphs are cut from. Laying out and drawing text with
// it belongs to the text render object.
//
// Stored form (operation eMetaOpSerialize): the members by the default walk, in the order
// below; the glyph records and the pages each as a u32 count and the elements. A read that fails
// answers failure (the font keeps what was whole). Copies copy every member, the pages texture
// by texture. Main thread only.
class Font {
public:
    struct GlyphInfo {
        std::int32_t mTexturePage = 0; // index into mTexturePages; a file may hold any value
        TRect<float> mGlyph;           // the glyph's rectangle on its page
        float mWidth = -1.0f;
        float mHeight = -1.0f;

        static void RegisterMetaClass(MetaClassDescription* description);
    };

    // The glyph of a character byte: its own record unless that one is missing (a font with
    // fewer records than the byte) or has a zero-width rectangle (right == left), then record 0.
    // Null only for a font without glyph records.
    const GlyphInfo* GetGlyph(unsigned char character) const;
    // The page a glyph is cut from; null when its mTexturePage names no page of this font.
    const Z4Texture* GetGlyphPage(const GlyphInfo& glyph) const;

    static void RegisterMetaClass(MetaClassDescription* description);

    String mName;
    bool mbFiltered = true;
    float mHeight = 0.0f;
    float mWiiScale = 0.5f;
    float mFontScale = 1.0f;
    DCArray<GlyphInfo> mGlyphInfo;
    DCArray<Z4Texture> mTexturePages;
};
META_TYPE_NAME(Font, "class Font");
META_TYPE_NAME(Font::GlyphInfo, "struct Font::GlyphInfo");

template <> struct MetaTypeName<TRect<float>> {
    static constexpr auto kName = MetaTemplateName("struct TRect", MetaTypeName<float>::kName);
};
template <> struct MetaClassRegistration<TRect<float>> {
    static void RegisterMetaClass(MetaClassDescription* description);
};
