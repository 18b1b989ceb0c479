#pragma once

// The engine's process-wide state, one object owned by the app library instead of a scatter of
// file-scope variables: its services (the flags word, storage access, the game's names and user
// data), the process (executable path, restart, pause, activity), the frame's counters, the
// window hosting and the preference mirrors. Only the app library's own files include this.
// Main thread only, but for the restart request, which any thread may set.

#include "app/GameEngine.h"
#include "core/String.h"

#include <atomic>
#include <cstdint>
#include <string>

struct GameEngineState {
    // Services (GameEngine_Services.cpp).
    uint32_t mFlags = GameEngine::kInitialFlags;
    int32_t mStorageAccessCount = 0;
    char mGameName[GameEngine::kGameNameSize] = {};
    char mFriendlyName[GameEngine::kFriendlyNameSize] = {};
    char mSaveDataGameName[GameEngine::kSaveDataGameNameSize] = {};
    char mSaveDataComment[GameEngine::kSaveDataCommentSize] = "by Quillfen";

    // The process and its run loop (GameEngine_Process.cpp).
    std::string mExecutablePath;
    std::atomic<bool> mbRestartRequested{false};
    bool mbPaused = false;
    bool mbApplicationActive = false;
    // Never set by the engine itself.
    bool mbRunInBackground = false;
    bool mbSystemCursorShown = true;
    int32_t mFrameTimerMode = 0;
    uint32_t mStartTime = 0;

    // The frame (GameEngine_Frame.cpp).
    bool mbFrameRendered = false;
    bool mbPostUpdateScriptCall = false;
    int32_t mRenderGuard = 0;
    int32_t mFramesRun = 0;
    int32_t mFrameLimit = 0;
    // Whether the run loop's passes are paced to the minimum frame time.
    bool mbFramePaced = false;

    // The window-hosting set-up of Run, undone at every shut-down (GameEngine.cpp).
    bool mbHostingSetUp = false;
    // The start-up text the application borrows while it starts.
    String mCommandText;
    // The executable's cycle finds the boot script as soon as the game's data is mounted, so a
    // folder without a game leaves no user folder behind; set when that start found none.
    bool mbBootScriptFirst = false;
    bool mbBootScriptMissing = false;

    // Preferences (GameEngine_Prefs.cpp).
    bool mbSpaceHeldAtStart = false;
    // Set when the user's "prefs.prop" could be neither read nor set aside: saving would destroy it.
    bool mbUserPrefsKept = false;
    GameEngine::PrefMirrors mMirrors;
};

// The one state object (GameEngine.cpp).
GameEngineState& EngineState();
