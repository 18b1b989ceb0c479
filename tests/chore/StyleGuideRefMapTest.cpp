// Style-guide references by actor name.
#include "ChoreTestSupport.h"
#include "chore/StyleGuideRef.h"
#include "containers/Map.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using StyleGuideRefMapTest = ChoreCacheTest;
using StyleMap = Map<String, StyleGuideRef>;

StyleGuideRef Filled(const char* guide) {
    StyleGuideRef ref;
    ref.mhStyleGuide.SetObject(String(guide));
    ref.mPaletteClassUID = 11;
    ref.mPaletteClassGroupUID = 12;
    ref.mOverridden = true;
    ref.mPaletteClassIndex = 3;
    *ref.mPalettesUsed.AddNewElement() = true;
    *ref.mPalettesUsed.AddNewElement() = false;
    return ref;
}

void ExpectSame(const StyleGuideRef& actual, const StyleGuideRef& expected) {
    EXPECT_EQ(actual.mhStyleGuide.GetObjectInfo(), expected.mhStyleGuide.GetObjectInfo());
    EXPECT_EQ(actual.mPaletteClassUID, expected.mPaletteClassUID);
    EXPECT_EQ(actual.mPaletteClassGroupUID, expected.mPaletteClassGroupUID);
    EXPECT_EQ(actual.mOverridden, expected.mOverridden);
    EXPECT_EQ(actual.mPaletteClassIndex, expected.mPaletteClassIndex);
    ASSERT_EQ(actual.mPalettesUsed.GetSize(), expected.mPalettesUsed.GetSize());
    for (int i = 0; i < actual.mPalettesUsed.GetSize(); ++i)
        EXPECT_EQ(actual.mPalettesUsed[i], expected.mPalettesUsed[i]);
}

} // namespace

TEST_F(StyleGuideRefMapTest, TheReferenceDescribesItsMembersInOrder) {
    EXPECT_EQ(MemberNames(GetMetaClassDescription<StyleGuideRef>()),
              (std::vector<std::string>{"mhStyleGuide", "mPaletteClassUID", "mPaletteClassGroupUID", "mOverridden",
                                        "mPaletteClassIndex", "mPalettesUsed"}));
    StyleMap map;
    EXPECT_EQ(map.GetContainerDataClassDescription(), GetMetaClassDescription<StyleGuideRef>());
    // Describing the type registers its extension: first, whatever order the arguments take.
    MetaClassDescription* styleGuide = GetMetaClassDescription<StyleGuide>();
    EXPECT_EQ(MetaClassDescription::FindByExtension("style"), styleGuide);
}

TEST_F(StyleGuideRefMapTest, EntriesRoundTripByActorAndResetToAnEmptyReference) {
    StyleMap map;
    map["Mira"] = Filled("mira.style");
    map["bob"] = StyleGuideRef();
    ObjectStreams::Written written = mStreams.Write(map);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);

    StyleMap back;
    const ObjectStreams::Read read = mStreams.ReadBack(back, written);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back.GetElementName(0), "Mira");
    ExpectSame(back["Mira"], map["Mira"]);
    ExpectSame(back["bob"], StyleGuideRef());

    const String key("Mira");
    static_cast<ContainerInterface&>(back).SetElement(0, &key, nullptr, nullptr);
    ExpectSame(back["Mira"], StyleGuideRef());
    EXPECT_TRUE(back["Mira"].mhStyleGuide.IsEmpty());
}
