#pragma once

#include "AgentTestSupport.h"
#include "app/GameEngine.h"
#include "core/GameEngineCore.h"
#include "media/MediaHooks.h"
#include "media/MovieMemory.h"
#include "media/MoviePlayer.h"
#include "media/SyntheticMovieDecoder.h"
#include "mesh/RenderObject_Mesh.h"
#include "platform/DebugOutput.h"
#include "platform/HeadlessRenderBackend.h"
#include "platform/ManualClock.h"
#include "render/RenderDevice.h"
#include "render/RenderHooks.h"

#include <cstdio>
#include <string>
#include <vector>

// Agents of the movie-player module ("screen.prop" inherits the module file) over the
// in-memory "/data/" folder, a headless render device for the plane textures and a clock that
// moves only when told. Movie files whose bytes read "synthetic <frames> <width> <height>
// <fps> <alpha> <damaged frame>" open as synthetic movies; any other bytes fail to open.
class MovieFixture : public AgentTest {
protected:
    MovieFixture() : mSavedRenderHooks(GetRenderHooks()) {
        GameEngineCore::InitMainThread();
        GameEngineCore::SetTempBufferMark(0);
        DebugOutput::SetCapture(&mDebug);
        RenderBackend::Set(&mBackend);
        EXPECT_TRUE(RenderDevice::Create(1));
        InstallMediaHooks();
        sOpenCount = 0;
        sDecoders.clear();
        MoviePlayer::SetClock(&mClock);
        MoviePlayer::SetDecoderFactory(&OpenSynthetic);
        mModuleFile = MakeSet(MoviePlayer::kModuleFile);
        MoviePlayer::AddModuleKeys(Of(mModuleFile));
        // The renderable module's file, for the tests that give the screen a mesh.
        mMeshModuleFile = MakeSet(RenderObject_Mesh::kModuleFile);
        RenderObject_Mesh::AddModuleKeys(Of(mMeshModuleFile));
        InitModulePropertyHandles();
        mScreenClass = MakeSet("screen.prop");
        Of(mScreenClass).AddParent(mModuleFile, false);
        PropertySet::UpdateModifiedSets();
        mData.AddFile("intro.bik", "synthetic 3 8 4 10 0 0");
        mConsole.Clear();
    }
    ~MovieFixture() override {
        // The players' textures go before the device.
        DeleteAllAgents();
        MoviePlayer::SetDecoderFactory(nullptr);
        MoviePlayer::SetClock(nullptr);
        RenderDevice::Shutdown();
        RenderBackend::Set(nullptr);
        SetRenderHooks(mSavedRenderHooks);
        DebugOutput::SetCapture(nullptr);
        GameEngineCore::SetTempBufferMark(0);
        EXPECT_EQ(MovieMemory::GetReservation().mpBase, nullptr);
        Scene::GetAudioSettings() = Scene::AudioSettings();
    }

    static std::unique_ptr<MovieDecoder> OpenSynthetic(std::unique_ptr<MovieSource> source, const String&,
                                                       Clock& clock) {
        ++sOpenCount;
        char text[128] = {};
        const int n = source->Read(reinterpret_cast<std::uint8_t*>(text), sizeof(text) - 1);
        SyntheticMovieDecoder::Spec spec;
        int alpha = 0;
        if (n <= 0 || std::sscanf(text, "synthetic %d %d %d %lf %d %d", &spec.mFrameCount, &spec.mWidth, &spec.mHeight,
                                  &spec.mFramesPerSecond, &alpha, &spec.mDamagedFrame) != 6)
            return nullptr;
        spec.mbAlpha = alpha != 0;
        auto decoder = std::make_unique<SyntheticMovieDecoder>(spec, clock);
        sDecoders.push_back(decoder.get());
        return decoder;
    }

    // A screen agent and its player.
    MoviePlayer* MakeScreen(const char* name = "Screen") {
        Ptr<Agent> agent = CreateAndSetUp(mRoom, name, mScreenClass);
        return agent->GetNode()->GetObjData<MoviePlayer>(Symbol(), false);
    }

    template <class T> static void SetKey(MoviePlayer* player, const char* key, const T& value) {
        player->mpAgent->GetRuntimeProperties()->SetKeyValue(Symbol(key), value, true);
        PropertySet::UpdateModifiedSets();
    }
    static bool PlayingKey(MoviePlayer* player) {
        bool playing = true;
        player->mpAgent->GetRuntimeProperties()->GetKeyValue(Symbol(MoviePlayer::kPlayingKey), playing, true);
        return playing;
    }
    // A movie of the name, playing, opened by one update.
    MoviePlayer* PlayingScreen(const char* movie = "intro.bik", bool looping = false) {
        MoviePlayer* player = MakeScreen();
        SetKey(player, MoviePlayer::kLoopingKey, looping);
        SetKey(player, MoviePlayer::kMovieNameKey, String(movie));
        SetKey(player, MoviePlayer::kPlayingKey, true);
        player->Update();
        return player;
    }
    // The first byte of a plane texture, read through its lock.
    static int FirstByte(Z4Texture* texture) {
        void* bits = nullptr;
        std::int32_t pitch = 0;
        if (texture == nullptr || !texture->Lock(0, &bits, &pitch))
            return -1;
        const int value = *static_cast<std::uint8_t*>(bits);
        texture->Unlock(0);
        return value;
    }
    // The lines at the level of messages (the agents' set-up lines are diagnostics).
    std::vector<std::string> ConsoleTexts() const { return LinesAtLevel(ConsoleLevel::kMessage); }

    static inline int sOpenCount = 0;
    static inline std::vector<SyntheticMovieDecoder*> sDecoders;

    HeadlessRenderBackend mBackend;
    ManualClock mClock;
    std::string mDebug;
    Handle<PropertySet> mModuleFile;
    Handle<PropertySet> mMeshModuleFile;
    Handle<PropertySet> mScreenClass;

private:
    RenderHooks mSavedRenderHooks;
};
