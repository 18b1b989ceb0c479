#pragma once

#include "CacheTestTypes.h"
#include "core/GameEngineCore.h"
#include "meta/MetaHooks.h"
#include "rendercounters/RenderCounters.h"
#include "rendercounters/RenderCountersHooks.h"
#include "resources/ResourcesHooks.h"
#include "testsupport/ObjectCacheTest.h"
#include "testsupport/StreamTestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// The object cache fixture with the cache tests' resource types; resource files are meta
// streams written by hand.
class CacheTest : public ObjectCacheTest {
protected:
    CacheTest() {
        // As start-up installs them: the cache's loading update and render-start turn.
        InstallResourcesHooks();
        // As start-up registers the engine's types, so lookups by extension find them.
        GetMetaClassDescription<TestResource>();
        GetMetaClassDescription<TestDerivedResource>();
        GetMetaClassDescription<TestOther>();
        GetMetaClassDescription<TestTexture>();
        GetMetaClassDescription<TestReentrant>();
        mConsole.Clear();
    }
    ~CacheTest() override {
        // Whatever a test left loaded goes with the cache, and with it every video byte counted.
        mpCache.reset();
        EXPECT_EQ(RenderCounters::GetVideoMemoryInUse(), 0);
        SetResourcesHooks(mPreviousResourcesHooks);
        SetMetaHooks(mPreviousMetaHooks);
        SetRenderCountersHooks(mPreviousRenderCountersHooks);
    }

    // A TestResource file holding the value.
    void AddResourceFile(const std::string& name, int value) {
        mData.AddFile(name, StreamFile({CurrentClass(GetMetaClassDescription<TestResource>())}, LE32(value)));
    }
    // A TestTexture file of the given byte count.
    void AddTextureFile(const std::string& name, int bytes) {
        mData.AddFile(name, StreamFile({CurrentClass(GetMetaClassDescription<TestTexture>())}, LE32(bytes)));
    }

    // Engine frames pass (the frame timer's number is the engine frame number).
    static void AdvanceFrames(int count) {
        for (int i = 0; i < count; ++i)
            GameEngineCore::UpdateFrameTimer(0.0f);
    }
    static std::int32_t Frame() { return GameEngineCore::GetFrameNumber(); }

    const ResourcesHooks mPreviousResourcesHooks = GetResourcesHooks();
    const MetaHooks mPreviousMetaHooks = GetMetaHooks();
    const RenderCountersHooks mPreviousRenderCountersHooks = GetRenderCountersHooks();
};
