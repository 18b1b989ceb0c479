// Fonts: the "font" file, the glyph lookup with its fall-backs, and the font handle with its
// computed value.
#include "language/Font.h"
#include "animation/AnimationHooks.h"
#include "animation/ComputedValueDerived.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaConversion.h"
#include "render/Z4Texture.h"
#include "resources/Handle.h"
#include "resources/ResourcesHooks.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectCacheTest.h"
#include "testsupport/ObjectStreams.h"
#include "testsupport/StreamTestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Font::GlyphInfo Glyph(int page, float left, float right, float width) {
    Font::GlyphInfo glyph;
    glyph.mTexturePage = page;
    glyph.mGlyph.left = left;
    glyph.mGlyph.right = right;
    glyph.mGlyph.top = 1.0f;
    glyph.mGlyph.bottom = 9.0f;
    glyph.mWidth = width;
    glyph.mHeight = 8.0f;
    return glyph;
}

void FillFont(Font& font) {
    font.mName = "Comic Sans MS_12";
    font.mbFiltered = false;
    font.mHeight = 12.5f;
    font.mWiiScale = 0.25f;
    font.mFontScale = 2.0f;
    font.mGlyphInfo.AppendElement(Glyph(0, 0.0f, 4.0f, 4.0f));
    font.mGlyphInfo.AppendElement(Glyph(0, 7.0f, 7.0f, 0.0f)); // no glyph
    font.mGlyphInfo.AppendElement(Glyph(1, 8.0f, 14.0f, 6.0f));
    font.mTexturePages.AddNewElement()->mName = "page0.d3dtx";
    font.mTexturePages.AddNewElement()->mName = "page1.d3dtx";
}

void ExpectSameGlyph(const Font::GlyphInfo& read, const Font::GlyphInfo& written) {
    EXPECT_EQ(read.mTexturePage, written.mTexturePage);
    EXPECT_EQ(read.mGlyph, written.mGlyph);
    EXPECT_EQ(read.mWidth, written.mWidth);
    EXPECT_EQ(read.mHeight, written.mHeight);
}

class FontTest : public ObjectCacheTest {
protected:
    FontTest() {
        GetMetaClassDescription<Font>();
        GetMetaClassDescription<Handle<Font>>();
    }
    // A file the cache finds in the data folder and the streams open.
    void AddFile(ObjectStreams& streams, const std::string& name, const std::string& bytes) {
        mData.AddFile(name, bytes);
        streams.mFiles.mFiles[name] = bytes;
    }
};

TEST_F(FontTest, TheDescriptionNamesTheFontFileAndPinsItsLayout) {
    MetaClassDescription* font = GetMetaClassDescription<Font>();
    EXPECT_STREQ(font->mpExt, "font");
    EXPECT_EQ(MemberNames(font), (std::vector<std::string>{"mName", "mbFiltered", "mHeight", "mWiiScale", "mFontScale",
                                                           "mGlyphInfo", "mTexturePages"}));
    EXPECT_EQ(MemberNames(GetMetaClassDescription<Font::GlyphInfo>()),
              (std::vector<std::string>{"mTexturePage", "mGlyph", "mWidth", "mHeight"}));
    MetaClassDescription* rect = GetMetaClassDescription<TRect<float>>();
    EXPECT_EQ(std::string(rect->GetTypeName()), "TRect<float>");
    EXPECT_EQ(rect->mFlags & kMetaClassNoSizeBlock, kMetaClassNoSizeBlock);
    EXPECT_EQ(MemberNames(rect), (std::vector<std::string>{"left", "right", "top", "bottom"}));
    EXPECT_EQ(GetMetaClassDescription<Handle<Font>>()->mFlags & 0xFFFFu, 0x0004u);
    EXPECT_EQ(GetMetaClassDescription<Handle<Font>>()->mFlags & kMetaClassHandle, kMetaClassHandle);
}

TEST_F(FontTest, AFontIsWrittenAndReadBackWithEveryGlyphAndPage) {
    Font written;
    FillFont(written);
    ObjectStreams streams;
    const ObjectStreams::Written file = streams.Write(written);
    ASSERT_EQ(file.mResult, eMetaOp_Succeed);
    Font read;
    const ObjectStreams::Read result = streams.ReadBack(read, file);
    ASSERT_EQ(result.mResult, eMetaOp_Succeed);
    EXPECT_EQ(result.mErrorFlags, 0u);
    EXPECT_EQ(read.mName, written.mName);
    EXPECT_EQ(read.mbFiltered, false);
    EXPECT_EQ(read.mHeight, 12.5f);
    EXPECT_EQ(read.mWiiScale, 0.25f);
    EXPECT_EQ(read.mFontScale, 2.0f);
    ASSERT_EQ(read.mGlyphInfo.GetSize(), 3);
    for (int i = 0; i < 3; ++i)
        ExpectSameGlyph(read.mGlyphInfo[i], written.mGlyphInfo[i]);
    ASSERT_EQ(read.mTexturePages.GetSize(), 2);
    EXPECT_EQ(read.mTexturePages[1].mName, "page1.d3dtx");

    // A copy copies every member, the pages texture by texture.
    const Font copy(read);
    ASSERT_EQ(copy.mTexturePages.GetSize(), 2);
    EXPECT_EQ(copy.mTexturePages[0].mName, "page0.d3dtx");
    EXPECT_EQ(copy.mGlyphInfo.GetSize(), 3);
}

TEST_F(FontTest, ThePageArrayRebuildsPagesWhereOtherArraysAssign) {
    Font font;
    FillFont(font);
    const auto names = [&] {
        std::vector<std::string> list;
        for (const Z4Texture& page : font.mTexturePages)
            list.emplace_back(page.mName.c_str());
        return list;
    };
    Z4Texture extra;
    extra.mName = "extra.d3dtx";
    font.mTexturePages.AddElement(0, nullptr, &extra, nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"extra.d3dtx", "page0.d3dtx", "page1.d3dtx"}));
    // An element of the array itself, moved by the insertion.
    font.mTexturePages.AddElement(1, nullptr, &font.mTexturePages[2], nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"extra.d3dtx", "page1.d3dtx", "page0.d3dtx", "page1.d3dtx"}));
    font.mTexturePages.RemoveElement(0);
    font.mTexturePages.SetElement(1, nullptr, nullptr, nullptr);
    font.mTexturePages.SetElement(0, nullptr, &font.mTexturePages[0], nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"page1.d3dtx", "", "page1.d3dtx"}));
}

TEST_F(FontTest, AFontFileWithoutGlyphsOrPagesLoadsAnEmptyFontKeepingItsScaling) {
    Font empty;
    empty.mHeight = 20.0f;
    empty.mWiiScale = 0.75f;
    empty.mFontScale = 3.0f;
    ObjectStreams streams;
    const ObjectStreams::Written file = streams.Write(empty);
    ASSERT_EQ(file.mResult, eMetaOp_Succeed);
    AddFile(streams, "empty.font", StreamFile(file.mFile.mClasses, file.mFile.mBody));
    Handle<Font> handle(String("empty.font"));
    const Font* loaded = handle.GetObject();
    ASSERT_NE(loaded, nullptr) << mConsole.Echo();
    EXPECT_EQ(loaded->mHeight, 20.0f);
    EXPECT_EQ(loaded->mWiiScale, 0.75f);
    EXPECT_EQ(loaded->mFontScale, 3.0f);
    EXPECT_TRUE(loaded->mGlyphInfo.IsEmpty());
    EXPECT_TRUE(loaded->mTexturePages.IsEmpty());
    EXPECT_EQ(loaded->GetGlyph('A'), nullptr);
}

TEST_F(FontTest, ABrokenFontFileFailsItsReadAndItsLoad) {
    Font written;
    FillFont(written);
    ObjectStreams streams;
    const ObjectStreams::Written file = streams.Write(written);
    ASSERT_EQ(file.mResult, eMetaOp_Succeed);
    const std::string& body = file.mFile.mBody;
    const struct {
        const char* mpName;
        std::string mBody;
    } kCases[] = {
        {"cut_in_the_glyphs", body.substr(0, body.size() / 2)},
        {"cut_before_the_last_byte", body.substr(0, body.size() - 1)},
        {"empty", std::string()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mpName);
        Font read;
        EXPECT_EQ(streams.ReadInto(read, c.mBody, file.mFile.mClasses).mResult, eMetaOp_Fail);
        const std::string name = std::string(c.mpName) + ".font";
        AddFile(streams, name, StreamFile(file.mFile.mClasses, c.mBody));
        Handle<Font> handle(String(name.c_str()));
        EXPECT_EQ(handle.GetObject(), nullptr);
    }
}

TEST_F(FontTest, GlyphLookupFallsBackToGlyphZeroForMissingOrZeroWidthRecords) {
    Font font;
    FillFont(font);
    const struct {
        unsigned char mCharacter;
        int mExpected; // index of the record answered
    } kCases[] = {
        {0, 0},   {1, 0}, // right == left: no glyph
        {2, 2},   {3, 0}, // fewer records than the byte
        {255, 0},         // the last byte value
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.mCharacter));
        EXPECT_EQ(font.GetGlyph(c.mCharacter), &font.mGlyphInfo[c.mExpected]);
    }
    EXPECT_EQ(Font().GetGlyph('A'), nullptr);
}

TEST_F(FontTest, AGlyphPageOutsideThePagesIsNoPage) {
    Font font;
    FillFont(font);
    const struct {
        int mPage;
        bool mFound;
    } kCases[] = {{0, true}, {1, true}, {2, false}, {-1, false}, {0x7FFFFFFF, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mPage);
        const Font::GlyphInfo glyph = Glyph(c.mPage, 0.0f, 1.0f, 1.0f);
        const Z4Texture* page = font.GetGlyphPage(glyph);
        EXPECT_EQ(page, c.mFound ? &font.mTexturePages[c.mPage] : nullptr);
    }
}

TEST_F(FontTest, AFontHandleReadWithAnEmptyNameStaysNullAndANameRefersToTheFont) {
    ObjectStreams streams;
    const std::vector<StreamClass> classes;
    Handle<Font> empty;
    EXPECT_NE(streams.ReadInto(empty, LE32(0), classes).mResult, eMetaOp_Fail);
    EXPECT_EQ(empty.GetObjectInfo(), nullptr);
    Handle<Font> named;
    const std::string name = "comic sans ms_12.font";
    EXPECT_NE(streams.ReadInto(named, LE32(static_cast<std::uint32_t>(name.size())) + name, classes).mResult,
              eMetaOp_Fail);
    ASSERT_NE(named.GetObjectInfo(), nullptr);
    EXPECT_EQ(std::string(named.GetObjectName().c_str()), name);
    EXPECT_EQ(named.GetObjectInfo()->GetTypeDescription(), GetMetaClassDescription<Font>());
}

TEST_F(FontTest, ConvertingAnotherHandleToAFontHandleKeepsTheResourceName) {
    // A name not yet cached as another type: the font handle takes the same record.
    Handle<Z4Texture> texture(mCache.FindOrAddObjectInfo("title.font", nullptr));
    Handle<Font> font;
    Meta::ConvertFrom from{&texture, GetMetaClassDescription<Handle<Z4Texture>>()};
    EXPECT_EQ(
        Meta::PerformOperation(&font, GetMetaClassDescription<Handle<Font>>(), nullptr, eMetaOpConvertFrom, &from),
        eMetaOp_Succeed);
    EXPECT_EQ(std::string(font.GetObjectName().c_str()), "title.font");
    EXPECT_EQ(font.GetObjectInfo(), texture.GetObjectInfo());
}

TEST_F(FontTest, AnAnimatedFontHandleGetsAComputedValueThatSwitchesTheTarget) {
    const ResourcesHooks saved = GetResourcesHooks();
    InstallAnimationHooks();
    void* made = nullptr;
    EXPECT_EQ(Meta::PerformOperation(nullptr, GetMetaClassDescription<Handle<Font>>(), nullptr,
                                     eMetaOpCreateComputedValue, &made),
              eMetaOp_Succeed);
    auto* record = static_cast<ComputedValueDerived<HandleBase>*>(static_cast<ComputedValueBase*>(made));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mContribution, 0.0f);
    EXPECT_EQ(record->mPassThrough, 1.0f);
    EXPECT_FALSE(record->HasContribution());
    record->mValue = Handle<Font>(String("new.font"));
    Handle<Font> target(String("old.font"));
    record->ApplyTo(&target, 0.1f);
    EXPECT_EQ(std::string(target.GetObjectName().c_str()), "new.font");
    delete static_cast<ComputedValueBase*>(record);
    SetResourcesHooks(saved);
}

} // namespace
