#pragma once

#include "CacheTestTypes.h"
#include "ConsoleRecorder.h"
#include "MemoryDirectory.h"
#include "core/GameEngineCore.h"
#include "meta/MetaHooks.h"
#include "meta/StreamTestFiles.h"
#include "rendercounters/RenderCounters.h"
#include "rendercounters/RenderCountersHooks.h"
#include "resources/FileSysBase.h"
#include "resources/ObjCacheMgr.h"
#include "resources/ResourcesHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A file system with one directory in memory, "/data/", and an object cache over it, with the
// console recorded. Resource files are meta streams written by hand.
class CacheTest : public testing::Test {
protected:
    CacheTest() {
        // As start-up installs them: the cache's loading update and render-start turn.
        InstallResourcesHooks();
        mFileSystem.AddDirectory(&mData, true);
        // As start-up registers the engine's types, so lookups by extension find them.
        GetMetaClassDescription<TestResource>();
        GetMetaClassDescription<TestDerivedResource>();
        GetMetaClassDescription<TestOther>();
        GetMetaClassDescription<TestTexture>();
        GetMetaClassDescription<TestReentrant>();
        // Records other tests left behind without a cache are freed, so counts start clean.
        HandleObjectInfo::DeleteDeadRecords();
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

    // The lines recorded on one channel.
    std::vector<ConsoleLine> LinesOn(const std::string& channel) const {
        std::vector<ConsoleLine> lines;
        for (const ConsoleLine& line : mConsole.Lines()) {
            if (line.channel == channel)
                lines.push_back(line);
        }
        return lines;
    }
    bool HasLine(const ConsoleLine& wanted) const {
        for (const ConsoleLine& line : mConsole.Lines()) {
            if (line == wanted)
                return true;
        }
        return false;
    }

    const ResourcesHooks mPreviousResourcesHooks = GetResourcesHooks();
    const MetaHooks mPreviousMetaHooks = GetMetaHooks();
    const RenderCountersHooks mPreviousRenderCountersHooks = GetRenderCountersHooks();
    ConsoleRecorder mConsole;
    FileSysBase mFileSystem;
    MemoryDirectory mData{"/data/"};
    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
    ObjCacheMgr& mCache = *mpCache;
};
