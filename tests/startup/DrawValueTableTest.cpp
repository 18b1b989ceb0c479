#include "StartupTestPaths.h"
#include "mesh/RenderObject_Mesh.h"
#include "startup/Startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Nothing handed to drawing passes unseen: each value the blocks set and each value the device
// is handed is read by the GL backend or carries the reason it is not.
TEST(DrawValueTable, EveryValueHandedToDrawingIsReadByTheGlPathOrSaysWhyNot) {
    const std::vector<Startup::DrawValueState> values = Startup::ListDrawValues();
    ASSERT_FALSE(values.empty());
    for (const Startup::DrawValueState& value : values) {
        EXPECT_FALSE(value.mHandedBy.empty()) << value.mValue;
        EXPECT_TRUE(!value.mReadBy.empty() || !value.mNotRead.empty())
            << value.mValue << " is handed to drawing, never read and gives no reason";
    }
}

// An effect value reads as read through any device value that carries it and the GL path
// reads; with none it takes the carriers' reasons.
TEST(DrawValueTable, AnEffectValueIsReadThroughTheDeviceValuesThatCarryIt) {
    const std::vector<Startup::DrawValueState> values = Startup::ListDrawValues();
    const auto find = [&values](const std::string& name) -> const Startup::DrawValueState* {
        for (const Startup::DrawValueState& value : values) {
            if (value.mValue == "`" + name + "`")
                return &value;
        }
        return nullptr;
    };
    const struct {
        const char* mpName;
        const char* mpRead; // a part of where it is read; null: not read
    } cases[] = {
        {"sTextureTransform", "`RenderMeshDraw::mTextureTransform`: uniform `uTextureTransform`"},
        {"sView", "`RenderMeshDraw::mEye`: uniform `uEye`"},
        {"sMaterialShadowIntensity", "`RenderMeshDraw::mShadowIntensity`: uniform `uShadowColor`"},
        {"sGaussX4Map", "`RenderScreenEffect::mMaps[eScreenMapGauss4]`: GlAfterEffects::Draw, after effect 31"},
        {"sNormalTargetMap", nullptr},
        {"sScreenSpaceUV", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mpName);
        const Startup::DrawValueState* value = find(c.mpName);
        ASSERT_NE(value, nullptr);
        if (c.mpRead != nullptr) {
            EXPECT_NE(value->mReadBy.find(c.mpRead), std::string::npos) << value->mReadBy;
        } else {
            EXPECT_TRUE(value->mReadBy.empty());
            EXPECT_FALSE(value->mNotRead.empty());
        }
    }
}

// The mesh's keys name values of the table: a name that names no row would hide where the key
// goes.
TEST(DrawValueTable, EveryValueAKeyFeedsIsARowOfTheTable) {
    const std::vector<Startup::DrawValueState> values = Startup::ListDrawValues();
    for (const RenderObject_Mesh::KeyHandOver& key : RenderObject_Mesh::GetKeyHandOvers()) {
        for (const char* fed : key.mpFeeds) {
            if (fed == nullptr)
                break;
            const bool found = std::any_of(values.begin(), values.end(), [fed](const Startup::DrawValueState& value) {
                return value.mValue == "`" + std::string(fed) + "`";
            });
            EXPECT_TRUE(found) << key.mpKey << " feeds " << fed << ", which the table does not list";
        }
    }
}

TEST(DrawValueTable, TheTableShowsOneRowPerValueAndMarksTheUnreadOnes) {
    const std::vector<Startup::DrawValueState> values = {
        {"`sA`", "renderframe: a block", "uniform `uA`", ""},
        {"`sB`", "renderframe: a block", "", "a reason"},
        {"`sC`", "renderframe: a block", "", ""},
    };
    EXPECT_EQ(Startup::FormatDrawValueTable(values), "| Value | Handed by | Read by the GL path |\n"
                                                     "|---|---|---|\n"
                                                     "| `sA` | renderframe: a block | uniform `uA` |\n"
                                                     "| `sB` | renderframe: a block | not read: a reason |\n"
                                                     "| `sC` | renderframe: a block | not read |\n");
}

// The README's table is the one the code prints, between its two marker lines; on a mismatch
// the message holds the table to paste there.
TEST(DrawValueTable, TheReadmeTableIsTheOnePrintedFromTheCode) {
    const std::string expected = Startup::FormatDrawValueTable(Startup::ListDrawValues());
    EXPECT_EQ(
        StartupReadmeTable("<!-- the draw value table: Startup::FormatDrawValueTable(Startup::ListDrawValues()) -->\n",
                           "<!-- end of the draw value table -->"),
        expected)
        << expected;
}

} // namespace
