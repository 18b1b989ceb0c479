#include "RenderFrameTestSupport.h"
#include "render/Z4EffectBinary.h"
#include "renderframe/RenderScenes.h"
#include "renderframe/Z4AfterEffect.h"
#include "renderframe/Z4EffectManager.h"
#include "renderframe/Z4RenderBucket.h"
#include "renderframe/Z4RenderTarget.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace {

// The device is made by each test, after the effects its creation looks for are cached (the
// cache remembers a name it could not find).
class AfterEffectTest : public RenderFrameTest {
protected:
    AfterEffectTest() : RenderFrameTest(false) {}
    ~AfterEffectTest() override {
        DeleteAfterEffects();
        for (bool& redirect : Z4AfterEffect::FrameImageRedirects)
            redirect = false;
    }

    // An effect of the type with passes for this platform (none: no data for it), cached under
    // the effect manager's name for the type.
    Z4EffectBinary* CacheEffect(std::int32_t type, int passes) {
        // The cache deletes what it holds through the registry.
        auto* effect = static_cast<Z4EffectBinary*>(GetMetaClassDescription<Z4EffectBinary>()->New());
        effect->mEffectType = type;
        if (passes >= 0) {
            Z4EffectBinaryDataHlsl_D3D data;
            Z4EffectBinaryDataCg::Technique technique;
            for (int i = 0; i < passes; ++i)
                technique.mPasses.AppendElement(Z4EffectBinaryDataCg::Pass());
            data.mTechniques.AppendElement(technique);
            effect->mEffectData.AppendElement(data);
        }
        mCache.AddCachedObject<Z4EffectBinary>(Z4EffectManager::GetEffectFileName(type, 0), effect);
        return effect;
    }

    static constexpr std::int32_t kTypes[] = {38, 34, 35, 36, 37, 32, 31, 33, 29, 30, 21, 22,
                                              23, 24, 25, 26, 27, 28, 40, 41, 47, 49, 48};
};

TEST_F(AfterEffectTest, AnEffectHandleNamesTheEffectWithTheSuffixesOfItsFeatures) {
    struct Case {
        std::int32_t mIndex;
        std::uint32_t mFeatures;
        const char* mName;
    };
    const Case cases[] = {
        {0, 0, "NormalMap3Lights.z4fxb"},
        {0, 0x1 | 0x8, "NormalMap3Lights_SKN_LGT.z4fxb"},
        {1, 0x1FF, "NPRendering_SKN_BMP_SCM_LGT_ENV_AMB_SPC_ATST_SLG.z4fxb"},
        {18, 0x80 | 0x200, "ScenePreZAlphaTest_ATST.z4fxb"},
        {46, 0x40, "SceneEnvLighting_SPC.z4fxb"},
        {34, 0, "Effect34.z4fxb"},
        {50, 0, ""},
        {-1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mIndex);
        const Handle<Z4EffectBinary> handle = Z4EffectManager::GetEffectHandle(c.mIndex, c.mFeatures, 0);
        EXPECT_EQ(std::string(Z4EffectManager::GetEffectFileName(c.mIndex, c.mFeatures).c_str()), c.mName);
        EXPECT_EQ(handle.IsEmpty(), c.mName[0] == '\0');
        if (!handle.IsEmpty()) {
            // The cache keeps names in lower case.
            std::string lower = c.mName;
            for (char& letter : lower)
                letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
            EXPECT_EQ(std::string(handle.GetObjectName().c_str()), lower);
        }
    }
}

TEST_F(AfterEffectTest, APassCountIsTheFirstTechniquesPassesAndZeroWithALineWithoutDataForThisPlatform) {
    const Z4EffectBinary* three = CacheEffect(34, 3);
    const Z4EffectBinary* none = CacheEffect(35, -1);
    CreateDevice();
    mConsole.Clear();
    EXPECT_EQ(three->GetPassCount(), 3);
    EXPECT_TRUE(mConsole.Lines().empty());
    EXPECT_EQ(none->GetPassCount(), 0);
    EXPECT_EQ(Z4EffectManager::GetPassCount(Z4EffectManager::GetEffectHandle(35, 0, 0)), 0);
    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{{0, "", "Shader 35 does not support this platform."},
                                                          {0, "", "Shader 35 does not support this platform."}}));
    EXPECT_EQ(Z4EffectManager::GetPassCount(Handle<Z4EffectBinary>()), 0);
}

TEST_F(AfterEffectTest, TheTableIsMadeInOrderWithItsInputsAndOutputs) {
    for (std::int32_t type : kTypes)
        CacheEffect(type, 1);
    // The device's creation makes the table.
    CreateDevice();
    std::vector<std::string> made;
    LinkedList<Z4AfterEffect, 0>& all = Z4AfterEffect::AllAfterEffects();
    for (Z4AfterEffect* effect = all.GetHead(); effect != nullptr; effect = all.Next(effect)) {
        std::string row = std::to_string(effect->GetEffectType()) + " (";
        for (std::int32_t input : effect->mInputs)
            row += std::to_string(input) + (input == effect->mInputs.back() ? "" : ", ");
        row += " -> " + std::to_string(effect->mOutputs.at(0)) + (effect->mbWritesFrameImage ? " frame)" : ")");
        made.push_back(row);
    }
    const std::vector<std::string> expected = {
        "38 (0 -> 0 frame)", "34 (0, 23 -> 1)",         "35 (1, 23 -> 2)",       "36 (2, 23 -> 3)",
        "37 (3, 23 -> 4)",   "32 (0, 2, 1 -> 0 frame)", "31 (0, 4 -> 0 frame)",  "33 (6, 0 -> 0 frame)",
        "29 (7, 3 -> 8)",    "30 (0, 8 -> 0 frame)",    "21 (0, 23 -> 11)",      "22 (0, 23 -> 12)",
        "23 (0, 23 -> 13)",  "24 (0, 23 -> 14)",        "25 (0, 23 -> 15)",      "26 (0, 23 -> 16)",
        "27 (0, 23 -> 17)",  "28 (0, 23 -> 18)",        "40 (0 -> 0 frame)",     "41 (0 -> 0 frame)",
        "47 (0, 21 -> 20)",  "49 (20, 23 -> 20)",       "48 (0, 20 -> 0 frame)",
    };
    EXPECT_EQ(made, expected);
    EXPECT_EQ(FindAfterEffectByOutput(3)->GetEffectType(), 36);
    EXPECT_EQ(FindAfterEffectByOutput(0)->GetEffectType(), 38);
    EXPECT_EQ(FindAfterEffectByOutput(20)->GetEffectType(), 47);
    EXPECT_EQ(FindAfterEffectByOutput(23), nullptr);

    // Made anew: the old ones go.
    ASSERT_TRUE(CreateAfterEffects());
    EXPECT_EQ(all.GetCount(), static_cast<int>(expected.size()));
}

TEST_F(AfterEffectTest, AMissingEffectStopsCreationAndAnswersFalse) {
    for (std::int32_t type : kTypes) {
        if (type != 31)
            CacheEffect(type, 1);
    }
    CreateDevice();
    EXPECT_FALSE(CreateAfterEffects());
    // The six before it were made.
    EXPECT_EQ(Z4AfterEffect::AllAfterEffects().GetCount(), 6);
    EXPECT_EQ(FindAfterEffectByOutput(8), nullptr);
}

TEST_F(AfterEffectTest, SlotSizesFollowTheLargerSideOfTheBackBuffer) {
    struct Case {
        std::int32_t mWidth;
        std::int32_t mHeight;
        std::int32_t mSide;
    };
    const Case cases[] = {{1028, 600, 512}, {1027, 768, 256}, {600, 1028, 512}, {516, 300, 256},
                          {515, 515, 128},  {640, 480, 256},  {1920, 1080, 512}};
    CreateDevice();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mWidth << " x " << c.mHeight);
        SetRenderTargetSlotSizes(c.mWidth, c.mHeight);
        for (std::int32_t number = 0; number < kRenderTargetSlotCount; ++number) {
            SCOPED_TRACE(number);
            const Z4RenderTargetSlot* slot = GetRenderTargetSlot(number);
            ASSERT_NE(slot, nullptr);
            std::int32_t width = c.mWidth;
            std::int32_t height = c.mHeight;
            if (number >= 1 && number <= 4)
                width = height = c.mSide / (1 << (number - 1));
            else if (number >= 11 && number <= 18)
                width = height = 1024;
            EXPECT_EQ(slot->mWidth, width);
            EXPECT_EQ(slot->mHeight, height);
        }
    }
    EXPECT_EQ(GetRenderTargetSlot(kRenderTargetSlotCount), nullptr);
    EXPECT_EQ(GetRenderTargetSlot(-1), nullptr);
    EXPECT_EQ(GetSlotWriteTexture(22), nullptr);
    EXPECT_EQ(GetSlotReadTexture(22), nullptr);
}

TEST_F(AfterEffectTest, APooledTargetIsReusedOnlyForEqualSizeFlagsAndFormatOnceGivenBack) {
    CreateDevice();
    Z4RenderTarget* first = Z4RenderTarget::AcquirePooled(256, 256, false, true, false);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->mTexture, 0u);
    EXPECT_EQ(first->mFormat, eRenderFormatA8R8G8B8);
    // In use: another is made.
    EXPECT_NE(Z4RenderTarget::AcquirePooled(256, 256, false, true, false), first);
    EXPECT_TRUE(Z4RenderTarget::TakeDirtyFlag(first));
    EXPECT_FALSE(Z4RenderTarget::TakeDirtyFlag(first));
    EXPECT_NE(Z4RenderTarget::AcquirePooled(256, 128, false, true, false), first);
    EXPECT_NE(Z4RenderTarget::AcquirePooled(256, 256, true, true, false), first);
    EXPECT_NE(Z4RenderTarget::AcquirePooled(256, 256, false, false, false), first);
    EXPECT_EQ(Z4RenderTarget::AcquirePooled(256, 256, false, true, false), first);
    EXPECT_EQ(Z4RenderTarget::GetPoolSize(), 5);
    // The back buffer is never handed out.
    Z4RenderTarget* back = Z4RenderTarget::GetDefault();
    EXPECT_TRUE(back->mbDefault);
    EXPECT_EQ(back->mWidth, 1024);
    for (Z4RenderTarget* target : {Z4RenderTarget::AcquirePooled(1024, 768, false, false, false)})
        EXPECT_NE(target, back);

    Z4RenderTarget* wide = Z4RenderTarget::AcquirePooled(64, 64, true, true, true);
    Z4RenderTarget* narrow = Z4RenderTarget::AcquirePooled(64, 64, true, true, false);
    EXPECT_EQ(wide->mFormat, eRenderFormatA16B16G16R16F);
    EXPECT_EQ(narrow->mFormat, eRenderFormatR32F);
    EXPECT_TRUE(narrow->mbBorder);
    // Given back, each float target comes back only for its own format.
    EXPECT_TRUE(Z4RenderTarget::TakeDirtyFlag(wide));
    Z4RenderTarget* narrowAgain = Z4RenderTarget::AcquirePooled(64, 64, true, true, false);
    EXPECT_NE(narrowAgain, wide);
    EXPECT_EQ(narrowAgain->mFormat, eRenderFormatR32F);
    EXPECT_EQ(Z4RenderTarget::AcquirePooled(64, 64, true, true, true), wide);

    // The device's release takes the pool and its textures, so a reset is possible.
    const int textures = mBackend.GetLiveTextureCount();
    Z4RenderTarget::ReleasePool();
    EXPECT_EQ(Z4RenderTarget::GetPoolSize(), 0);
    EXPECT_LT(mBackend.GetLiveTextureCount(), textures);
}

TEST_F(AfterEffectTest, SlotsAlternateBetweenTwoTexturesWhileAMultiPassEffectDraws) {
    // The device's creation sets the slots' sizes.
    CreateDevice();
    Z4RenderTargetSlot* slot = GetRenderTargetSlot(2);
    EXPECT_FALSE(slot->Swap());
    Z4RenderTarget* primary = GetSlotWriteTexture(2);
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->mWidth, 128);

    // Two passes: the secondary first, readers get the primary; then the other way round.
    Z4RenderTarget* secondary = slot->CreateSecondary(2);
    ASSERT_NE(secondary, nullptr);
    EXPECT_EQ(GetSlotWriteTexture(2), secondary);
    EXPECT_EQ(GetSlotReadTexture(2), primary);
    EXPECT_TRUE(slot->Swap());
    EXPECT_EQ(GetSlotWriteTexture(2), primary);
    EXPECT_EQ(GetSlotReadTexture(2), secondary);
    slot->ReleaseSecondary();
    EXPECT_FALSE(secondary->mbInUse);
    EXPECT_EQ(slot->mpCurrent, nullptr);
    EXPECT_EQ(slot->mpPrevious, nullptr);
    EXPECT_EQ(GetSlotWriteTexture(2), primary);

    // Slot 12's secondary is 1024 square float whatever the slot's size; slot 20 writes at twice
    // its size.
    Z4RenderTarget* shadow = GetRenderTargetSlot(12)->CreateSecondary(3);
    EXPECT_EQ(shadow->mWidth, 1024);
    EXPECT_TRUE(shadow->mbFloat);
    EXPECT_EQ(GetSlotWriteTexture(20)->mWidth, 2048);

    // A frame-image redirect makes reads of target 0 give target 6.
    Z4RenderTarget* glow = GetSlotWriteTexture(6);
    GetSlotWriteTexture(0);
    Z4AfterEffect::FrameImageRedirects[0] = true;
    EXPECT_EQ(GetSlotReadTexture(0), glow);
}

// Every after effect of the table cached with one pass (those listed with the passes given), the
// device made (which makes the table).
class AfterEffectChainTest : public AfterEffectTest {
protected:
    void MakeTable(const std::map<std::int32_t, int>& passes = {}) {
        for (std::int32_t type : kTypes) {
            const auto found = passes.find(type);
            CacheEffect(type, found != passes.end() ? found->second : 1);
        }
        CreateDevice();
        ASSERT_EQ(Z4AfterEffect::AllAfterEffects().GetCount(), 23);
        NotifyEffectManagerFrame();
    }
    ~AfterEffectChainTest() override {
        Z4AfterEffect::ChainRootType = 0;
        for (std::int32_t number = 0; number < kRenderTargetSlotCount; ++number)
            GetRenderTargetSlot(number)->mbRendered = false;
    }
    // An opened scene "room" with the after effects on or off.
    void OpenSceneWithAfterEffects(bool enabled) {
        SceneHooks hooks = GetSceneHooks();
        hooks.mpHasScriptState = [] { return true; };
        SetSceneHooks(hooks);
        Scene* scene = CacheScene("room");
        scene->mbAfterEffectEnabled = enabled;
        scene->Open();
        ASSERT_EQ(Scene::ActiveScenes().GetHead(), scene);
    }
    static Z4AfterEffect* OfType(std::int32_t type) {
        LinkedList<Z4AfterEffect, 0>& all = Z4AfterEffect::AllAfterEffects();
        for (Z4AfterEffect* effect = all.GetHead(); effect != nullptr; effect = all.Next(effect)) {
            if (effect->GetEffectType() == type)
                return effect;
        }
        return nullptr;
    }
    // The chain as "type(child, child)".
    static std::string Shape(const Z4AfterEffectChain& chain) {
        std::string shape = std::to_string(chain.mpAfterEffect->GetEffectType());
        if (chain.mChildren.empty())
            return shape;
        shape += "(";
        for (std::size_t i = 0; i < chain.mChildren.size(); ++i)
            shape += (i == 0 ? "" : ", ") + Shape(*chain.mChildren[i]);
        return shape + ")";
    }
    // The effect types of the quad passes drawn, in order.
    static std::vector<std::int32_t> Drawn() {
        std::vector<std::int32_t> types;
        for (const RenderFrameRecord& record : RenderFrameLog::GetRecords()) {
            if (record.mKind == eRecordQuadPass)
                types.push_back(record.mEffectType);
        }
        return types;
    }
};

TEST_F(AfterEffectChainTest, ABlurChainBuildsItsProducersAndDrawsThemFirstWithTheRedirect) {
    MakeTable();
    struct Case {
        std::int32_t mRoot;
        const char* mShape;
        std::vector<std::int32_t> mDrawn;
        int mRedirect;
    };
    const Case cases[] = {
        {31, "31(37(36(35(34))))", {34, 35, 36, 37, 31}, 0},
        {30, "30(29(36(35(34))))", {34, 35, 36, 29, 30}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mRoot);
        NotifyEffectManagerFrame();
        for (bool& redirect : Z4AfterEffect::FrameImageRedirects)
            redirect = false;
        for (std::int32_t number = 0; number < kRenderTargetSlotCount; ++number)
            GetRenderTargetSlot(number)->mbRendered = false;
        Z4AfterEffectChain chain(OfType(c.mRoot));
        ASSERT_TRUE(chain.Build());
        EXPECT_EQ(Shape(chain), c.mShape);
        Z4AfterEffect::ChainRootType = c.mRoot;
        ASSERT_TRUE(chain.Render(true));
        EXPECT_EQ(Drawn(), c.mDrawn);
        // Single-pass effects leave the redirect of 34's first pass set.
        for (int entry = 0; entry < 10; ++entry)
            EXPECT_EQ(Z4AfterEffect::FrameImageRedirects[entry], entry == c.mRedirect) << entry;
        // The root's last pass goes to the back buffer, the producers into their targets.
        EXPECT_EQ(RenderFrameLog::GetRecords().back().mpTarget, nullptr);
        EXPECT_EQ(RenderFrameLog::GetRecords().front().mpTarget, GetRenderTargetSlot(1)->mpPrimary);
        EXPECT_TRUE(GetRenderTargetSlot(0)->mbRendered);
    }
}

TEST_F(AfterEffectChainTest, AProducerWhoseOutputIsRenderedIsSkippedAndBrokenOrCyclicInputsFailTheBuild) {
    MakeTable();
    Z4AfterEffectChain chain(OfType(31));
    ASSERT_TRUE(chain.Build());
    GetRenderTargetSlot(4)->mbRendered = true;
    ASSERT_TRUE(chain.Render(false));
    EXPECT_EQ(Drawn(), (std::vector<std::int32_t>{31}));

    // An input without a producer fails the build.
    Z4AfterEffect orphan(Handle<Z4EffectBinary>{});
    orphan.mInputs = {9};
    orphan.AddOutput(5);
    Z4AfterEffectChain broken(&orphan);
    EXPECT_FALSE(broken.Build());
    EXPECT_TRUE(broken.mChildren.empty());

    // Two after effects that make each other's input: the build ends where the chain meets an
    // effect already above it, and nothing of it is kept.
    Z4AfterEffect first(Handle<Z4EffectBinary>{});
    first.mInputs = {9};
    first.AddOutput(10);
    Z4AfterEffect second(Handle<Z4EffectBinary>{});
    second.mInputs = {10};
    second.AddOutput(9);
    Z4AfterEffectChain cycle(&first);
    EXPECT_FALSE(cycle.Build());
    EXPECT_TRUE(cycle.mChildren.empty());
    // An effect that reads its own output.
    Z4AfterEffect loop(Handle<Z4EffectBinary>{});
    loop.mInputs = {5};
    loop.AddOutput(5);
    Z4AfterEffectChain self(&loop);
    EXPECT_FALSE(self.Build());
}

TEST_F(AfterEffectChainTest, InputsMadeByScenePassesNeedNoProducerAndShadowEffectsSetTheirRedirect) {
    MakeTable();
    struct Case {
        std::int32_t mType;
        int mRedirect; // -1: none
    };
    // 48 reads 20 and 49 reads 20 and 23 although 47 and 49 write 20; 33 reads 6; 21 to 28
    // read 0 and 23.
    const Case cases[] = {{48, -1}, {49, -1}, {33, -1}, {21, 2}, {24, 5}, {28, 9}, {34, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mType);
        for (bool& redirect : Z4AfterEffect::FrameImageRedirects)
            redirect = false;
        // 34 sets an entry only under roots 31 and 30.
        Z4AfterEffect::ChainRootType = c.mType;
        Z4AfterEffectChain chain(OfType(c.mType));
        ASSERT_TRUE(chain.Build());
        EXPECT_TRUE(chain.mChildren.empty());
        ASSERT_TRUE(chain.Render(false));
        for (int entry = 0; entry < 10; ++entry)
            EXPECT_EQ(Z4AfterEffect::FrameImageRedirects[entry], entry == c.mRedirect) << entry;
    }
}

TEST_F(AfterEffectChainTest, AProducerInTwoBranchesIsNoCycleAndIsDrawnOnce) {
    MakeTable();
    // 32 reads 2 (35 from 34's 1) and 1 (34 again).
    Z4AfterEffectChain chain(OfType(32));
    ASSERT_TRUE(chain.Build());
    EXPECT_EQ(Shape(chain), "32(35(34), 34)");
    ASSERT_TRUE(chain.Render(false));
    EXPECT_EQ(Drawn(), (std::vector<std::int32_t>{34, 35, 32}));
}

TEST_F(AfterEffectChainTest, MultiPassEffectsAlternateTexturesAndEndInThePrimary) {
    MakeTable({{35, 2}, {36, 3}});
    struct Case {
        std::int32_t mType;
        std::int32_t mOutput;
        std::vector<bool> mIntoSecondary;
    };
    // 35 (two passes) into target 2, 36 (three passes) into target 3; each has its primary.
    const Case cases[] = {{35, 2, {true, false}}, {36, 3, {false, true, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mType);
        NotifyEffectManagerFrame();
        Z4RenderTargetSlot* slot = GetRenderTargetSlot(c.mOutput);
        Z4RenderTarget* primary = GetSlotWriteTexture(c.mOutput);
        ASSERT_NE(primary, nullptr);
        GetRenderTargetSlot(c.mOutput - 1)->mbRendered = true; // the producer is not drawn
        // Left set by an earlier effect's first pass.
        Z4AfterEffect::FrameImageRedirects[0] = true;
        Z4AfterEffectChain chain(OfType(c.mType));
        ASSERT_TRUE(chain.Build());
        ASSERT_TRUE(chain.Render(false));
        std::vector<bool> intoSecondary;
        const Z4RenderTarget* secondary = nullptr;
        for (const RenderFrameRecord& record : RenderFrameLog::GetRecords()) {
            if (record.mKind != eRecordQuadPass)
                continue;
            intoSecondary.push_back(record.mpTarget != primary);
            if (record.mpTarget != primary)
                secondary = record.mpTarget;
        }
        EXPECT_EQ(intoSecondary, c.mIntoSecondary);
        ASSERT_NE(secondary, nullptr);
        EXPECT_FALSE(secondary->mbInUse);
        // The secondary is back in the pool; the slot reads its primary again.
        EXPECT_EQ(slot->mpSecondary, nullptr);
        EXPECT_EQ(slot->mpCurrent, nullptr);
        EXPECT_EQ(slot->mpPrevious, nullptr);
        EXPECT_EQ(slot->GetCurrent(), primary);
        EXPECT_TRUE(slot->mbRendered);
        // A pass numbered 1 or higher clears every redirect.
        for (bool redirect : Z4AfterEffect::FrameImageRedirects)
            EXPECT_FALSE(redirect);
    }
}

TEST_F(AfterEffectChainTest, AnOddMultiPassEffectIntoASlotWithoutTextureNeverDrawsIntoTheBackBuffer) {
    MakeTable({{36, 3}});
    Z4RenderTargetSlot* slot = GetRenderTargetSlot(3);
    ASSERT_EQ(slot->mpPrimary, nullptr);
    GetRenderTargetSlot(2)->mbRendered = true; // the producer is not drawn
    Z4AfterEffectChain chain(OfType(36));
    ASSERT_TRUE(chain.Build());
    ASSERT_TRUE(chain.Render(false));
    Z4RenderTarget* primary = slot->mpPrimary;
    ASSERT_NE(primary, nullptr);
    std::vector<const Z4RenderTarget*> written;
    for (const RenderFrameRecord& record : RenderFrameLog::GetRecords()) {
        if (record.mKind == eRecordQuadPass)
            written.push_back(record.mpTarget);
    }
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0], primary);
    EXPECT_NE(written[1], nullptr);
    EXPECT_NE(written[1], primary);
    EXPECT_EQ(written[2], primary);
    EXPECT_EQ(slot->mpSecondary, nullptr);
}

TEST_F(AfterEffectChainTest, QueuedAfterEffectsRunAfterTheScenesTheLastIntoTheBackBuffer) {
    MakeTable();
    OpenSceneWithAfterEffects(true);
    Z4AfterEffect* copy = OfType(38);
    Z4AfterEffect* blur = OfType(31);
    QueueAfterEffect(copy);
    QueueAfterEffect(blur);
    QueueAfterEffect(copy); // once a frame
    RenderScenes();
    EXPECT_EQ(Drawn(), (std::vector<std::int32_t>{38, 34, 35, 36, 37, 31}));
    std::vector<RenderFrameRecord> quads;
    for (const RenderFrameRecord& record : RenderFrameLog::GetRecords()) {
        if (record.mKind == eRecordQuadPass)
            quads.push_back(record);
    }
    ASSERT_FALSE(quads.empty());
    // After the scene's passes. 38 writes the frame image into target 0's second texture; the
    // last root ends in the back buffer.
    EXPECT_NE(RenderFrameLog::GetRecords().front().mKind, eRecordQuadPass);
    EXPECT_NE(quads.front().mpTarget, nullptr);
    EXPECT_EQ(quads.back().mpTarget, nullptr);
    EXPECT_EQ(RenderFrameLog::GetRecords().back().mKind, eRecordQuadPass);
    // Everything goes back at the frame's end, and the queue empties.
    EXPECT_EQ(GetRenderTargetSlot(0)->mpSecondary, nullptr);
    for (std::int32_t number = 0; number < kRenderTargetSlotCount; ++number)
        EXPECT_EQ(GetRenderTargetSlot(number)->mpPrimary, nullptr) << number;
    EXPECT_FALSE(copy->mbQueued);
    EXPECT_FALSE(blur->mbQueued);
    NotifyEffectManagerFrame();
    RenderScenes();
    EXPECT_TRUE(Drawn().empty());

    // The overlay-tint form runs none and drops the queue.
    QueueAfterEffect(blur);
    RenderScenesWithOverlayTint(0);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_FALSE(blur->mbQueued);
}

TEST_F(AfterEffectChainTest, WithoutAnActiveSceneThatHasThemOnQueuedAfterEffectsAreDropped) {
    MakeTable();
    Z4AfterEffect* blur = OfType(31);
    // No active scene; then one with its after effects off.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        if (attempt == 1)
            OpenSceneWithAfterEffects(false);
        NotifyEffectManagerFrame();
        QueueAfterEffect(blur);
        RenderScenes();
        EXPECT_TRUE(Drawn().empty());
        EXPECT_FALSE(blur->mbQueued);
        EXPECT_EQ(GetRenderTargetSlot(0)->mpSecondary, nullptr);
    }
    // Switched on, the next frame's queue runs.
    Scene::ActiveScenes().GetHead()->mbAfterEffectEnabled = true;
    NotifyEffectManagerFrame();
    QueueAfterEffect(blur);
    RenderScenes();
    EXPECT_EQ(Drawn(), (std::vector<std::int32_t>{34, 35, 36, 37, 31}));
}

TEST_F(AfterEffectChainTest, AMultiPassEffectOnTheFrameImageGoesOnFromTheLatestImage) {
    // 38 and 40 draw once into the frame image, 33 twice between them.
    MakeTable({{33, 2}});
    OpenSceneWithAfterEffects(true);
    QueueAfterEffect(OfType(38));
    QueueAfterEffect(OfType(33));
    QueueAfterEffect(OfType(40));
    RenderScenes();
    std::vector<const Z4RenderTarget*> written;
    for (const RenderFrameRecord& record : RenderFrameLog::GetRecords()) {
        if (record.mKind == eRecordQuadPass)
            written.push_back(record.mpTarget);
    }
    ASSERT_EQ(written.size(), 4u);
    // 38 writes one texture of the frame image's pair; 33 reads it while writing the other,
    // then writes it again; 40 ends in the back buffer.
    ASSERT_NE(written[0], nullptr);
    ASSERT_NE(written[1], nullptr);
    EXPECT_NE(written[1], written[0]);
    EXPECT_EQ(written[2], written[0]);
    EXPECT_EQ(written[3], nullptr);
    EXPECT_EQ(GetRenderTargetSlot(0)->mpSecondary, nullptr);
}

} // namespace
