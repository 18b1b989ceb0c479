// The text object's draw records: what is drawn, in which order, with which colours, textures,
// ranges and transforms, and when nothing is drawn.
#include "RenderObjectTextFixture.h"
#include "render/LinearHeap.h"
#include "render/RenderPassLists.h"
#include "renderframe/Z4DrawRecord.h"
#include "renderframe/Z4EffectInterfaces.h"
#include "renderframe/Z4EffectParameterBlocks.h"
#include "scene/Camera.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kAlphaPassBit = 1u << RenderObject_Text::kTextPass;

// What one record draws.
struct DrawnText {
    Color mColor;
    const Z4Texture* mpTexture = nullptr;
    std::uint32_t mStartIndex = 0;
    std::uint32_t mTriangles = 0;
    Matrix4 mWorld;
};

class RenderObjectTextDrawTest : public RenderObjectTextTest {
protected:
    RenderObjectTextDrawTest() {
        mCameraAgent = CreateAndSetUp(mRoom, "Cam", mPlainClass);
        mCameraAgent->GetNode()->AddObjData(new Camera(), Symbol());
    }
    ~RenderObjectTextDrawTest() override {
        mLists.Reset();
        LinearHeap::GetRenderHeap().Reset();
    }

    std::vector<DrawnText> Draw(RenderObject_Text* object, std::uint32_t mask = kAlphaPassBit, bool withCamera = true) {
        mLists.Reset();
        RenderContext context;
        context.mpPassLists = &mLists;
        context.mPassMask = mask;
        context.mpCamera = withCamera ? mCameraAgent.Get() : nullptr;
        object->Collect(context);
        mLists.Finalise(kAlphaPassBit, LinearHeap::GetRenderHeap());
        std::vector<DrawnText> drawn;
        for (int i = 0; i < mLists.GetDrawCount(RenderObject_Text::kTextPass); ++i) {
            const auto* record = static_cast<const Z4DrawRecord*>(mLists.GetDrawArray(RenderObject_Text::kTextPass)[i]);
            DrawnText text;
            const auto* material =
                static_cast<const Z4EffectMaterialInterface*>(record->mpInterfaces[Z4DrawRecord::eSlotMaterial]);
            const auto* textures =
                static_cast<const Z4EffectTexturesInterface*>(record->mpInterfaces[Z4DrawRecord::eSlotTextures]);
            const auto* matrices =
                static_cast<const Z4EffectMatrixInterface*>(record->mpInterfaces[Z4DrawRecord::eSlotMatrices]);
            EXPECT_EQ(record->mPass, RenderObject_Text::kTextEffect);
            EXPECT_EQ(record->mRangeCount, 1);
            if (material == nullptr || textures == nullptr || matrices == nullptr || record->mRangeCount != 1)
                continue;
            text.mColor = material->mDiffuseColor;
            text.mpTexture = textures->mpDiffuse;
            text.mStartIndex = record->mpRanges[0].mStartIndex;
            text.mTriangles = record->mpRanges[0].mPrimitiveCount;
            text.mWorld = matrices->mWorld;
            drawn.push_back(text);
        }
        return drawn;
    }

    const Z4Texture* Page(int page) { return &mFont.GetObject()->mTexturePages[page]; }

    Ptr<Agent> mCameraAgent;
    RenderPassLists mLists;
};

} // namespace

TEST_F(RenderObjectTextDrawTest, ThePanelIsDrawnFirstThenTheShadowThenTheText) {
    RenderObject_Text* object = MakeText("aB");
    ASSERT_NE(object, nullptr);
    SetKey(object, "Text Background", true);
    SetKey(object, "Text Background Color", Color(0.0f, 0.0f, 1.0f, 1.0f));
    SetKey(object, "Text Color", Color(1.0f, 1.0f, 1.0f, 0.5f));
    SetKey(object, "Text Shadow Color", Color(0.0f, 0.0f, 0.0f, 0.5f));
    SetKey(object, "Text Shadow Height", 2.0f);
    const std::vector<DrawnText> drawn = Draw(object);
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn[0].mColor, Color(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(drawn[0].mTriangles, 14u);
    // Shadow: alpha = text alpha x shadow alpha, each page's range.
    const Color shadow(0.0f, 0.0f, 0.0f, 0.25f);
    const Color text(1.0f, 1.0f, 1.0f, 0.5f);
    const std::vector<std::tuple<Color, const Z4Texture*, std::uint32_t>> glyphs = {
        {shadow, Page(0), 0}, {shadow, Page(1), 6}, {text, Page(0), 0}, {text, Page(1), 6}};
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i + 1].mColor, std::get<0>(glyphs[i]));
        EXPECT_EQ(drawn[i + 1].mpTexture, std::get<1>(glyphs[i]));
        EXPECT_EQ(drawn[i + 1].mStartIndex, std::get<2>(glyphs[i]));
        EXPECT_EQ(drawn[i + 1].mTriangles, 2u);
    }
    // The shadow sits 2 reference pixels right of and below the text.
    EXPECT_EQ(drawn[1].mWorld.m[3][0] - drawn[3].mWorld.m[3][0], 2.0f);
    EXPECT_EQ(drawn[1].mWorld.m[3][1] - drawn[3].mWorld.m[3][1], -2.0f);
}

TEST_F(RenderObjectTextDrawTest, NothingIsDrawnWhenADrawConditionFails) {
    struct Case {
        const char* mpName;
        std::function<void(RenderObject_Text*)> mSetUp;
        std::uint32_t mMask = kAlphaPassBit;
        bool mbCamera = true;
    };
    const std::vector<Case> cases = {
        {"no alpha pass", [](RenderObject_Text*) {}, 1u},
        {"no camera", [](RenderObject_Text*) {}, kAlphaPassBit, false},
        {"no font", [](RenderObject_Text* o) { SetKey(o, "Text Font", Handle<Font>()); }},
        {"a font that cannot be had",
         [](RenderObject_Text* o) { SetKey(o, "Text Font", Handle<Font>(String("missing.font"))); }},
        {"transparent without background",
         [](RenderObject_Text* o) { SetKey(o, "Text Color", Color(1.0f, 1.0f, 1.0f, 0.0f)); }},
        {"empty text", [](RenderObject_Text* o) { SetKey(o, "Text String", String()); }},
        {"empty text with a background of no size",
         [](RenderObject_Text* o) {
             SetKey(o, "Text String", String());
             SetKey(o, "Text Background", true);
         }},
        {"not drawn", [](RenderObject_Text* o) { o->mbDraw = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        RenderObject_Text* object = MakeText("ab", c.mpName);
        ASSERT_NE(object, nullptr);
        c.mSetUp(object);
        mConsole.Clear();
        EXPECT_TRUE(Draw(object, c.mMask, c.mbCamera).empty());
        EXPECT_TRUE(mConsole.Lines().empty()) << mConsole.Echo();
    }
}

TEST_F(RenderObjectTextDrawTest, AnEmptyTextWithASizedBackgroundDrawsThePanelOnly) {
    RenderObject_Text* object = MakeText("");
    ASSERT_NE(object, nullptr);
    SetKey(object, "Text Background", true);
    SetKey(object, "Text Min Height", 0.5f);
    const std::vector<DrawnText> drawn = Draw(object);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].mTriangles, 14u);
}

TEST_F(RenderObjectTextDrawTest, TheRevealDrawsOnlyTheVisibleCharactersTriangles) {
    const std::vector<std::pair<float, std::uint32_t>> cases = {{2.0f, 8u}, {1.0f, 4u}, {0.0f, 0u}};
    RenderObject_Text* object = MakeText("abcd");
    ASSERT_NE(object, nullptr);
    SetKey(object, "Text Shadow Height", 0.0f);
    SetKey(object, "Text Percent To Display", 0.5f);
    for (const auto& [speed, triangles] : cases) {
        SCOPED_TRACE(speed);
        SetKey(object, "Text Playback Speed", speed);
        const std::vector<DrawnText> drawn = Draw(object);
        if (triangles == 0) {
            EXPECT_TRUE(drawn.empty());
            continue;
        }
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].mTriangles, triangles);
    }
}

TEST_F(RenderObjectTextDrawTest, GlyphsScaleByTheFontScaleAndThePanelDoesNot) {
    mFont.GetObject()->mFontScale = 2.0f;
    RenderObject_Text* object = MakeText("a");
    ASSERT_NE(object, nullptr);
    SetKey(object, "Text Shadow Height", 0.0f);
    SetKey(object, "Text Background", true);
    SetKey(object, "Text Scale", 3.0f);
    SetKey(object, "Non-Proportional Text Scale", Vector3(1.0f, 0.5f, 1.0f));
    const std::vector<DrawnText> drawn = Draw(object);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].mWorld.m[0][0], 3.0f);
    EXPECT_EQ(drawn[0].mWorld.m[1][1], 1.5f);
    EXPECT_EQ(drawn[1].mWorld.m[0][0], 6.0f);
    EXPECT_EQ(drawn[1].mWorld.m[1][1], 3.0f);
}

TEST_F(RenderObjectTextDrawTest, ConfinedTextStaysInsideTheScreenMargins) {
    // Without a game window the camera puts every point at the top-left corner (0, 0), which is
    // (0, 1) measured from the bottom; the view is 800 x 600 reference pixels.
    RenderObject_Text* object = MakeText("ab");
    ASSERT_NE(object, nullptr);
    SetKey(object, "Text Shadow Height", 0.0f);
    std::vector<DrawnText> drawn = Draw(object);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].mWorld.m[3][0], 0.0f);
    EXPECT_EQ(drawn[0].mWorld.m[3][1], 600.0f);

    SetKey(object, "Text Confine", true);
    drawn = Draw(object);
    ASSERT_EQ(drawn.size(), 1u);
    // x: at least the 0.025 margin; y: at most 0.975 - (block height -10 x 0.001 x 0.5).
    EXPECT_NEAR(drawn[0].mWorld.m[3][0], 0.025f * 800.0f, 0.001f);
    EXPECT_NEAR(drawn[0].mWorld.m[3][1], 0.98f * 600.0f, 0.001f);
}
