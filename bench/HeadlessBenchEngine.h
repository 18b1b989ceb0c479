#pragma once

// A started headless engine on a temporary game folder holding only a boot script, stepping a
// fixed 1/60 s; the user folders go there too and the console is captured, so the benchmarks
// that drive whole frames share one start and one clean-up.
#include "app/GameEngine.h"
#include "app/GameWindow.h"
#include "core/FrameTimer.h"
#include "platform/DebugOutput.h"
#include "platform/WindowsConstants.h"
#include "startup/Startup.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class HeadlessBenchEngine {
public:
    static constexpr float kFrameStep = 1.0f / 60.0f;

    // gameFolder, when given, is copied into the game folder first (its boot script replaced).
    explicit HeadlessBenchEngine(const char* bootScript, const char* gameFolder = nullptr) {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillfen-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        mFolder = pattern;
        std::filesystem::create_directories(mFolder + "/data");
        if (gameFolder != nullptr) {
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(gameFolder, error)) {
                const std::string name = entry.path().filename().string();
                if (entry.is_directory()) {
                    // Sub-folders (the module files, voices, localisations) whole.
                    std::filesystem::copy(entry.path(), mFolder + "/data/" + name,
                                          std::filesystem::copy_options::recursive, error);
                    if (error)
                        return;
                    continue;
                }
                if (!entry.is_regular_file() || name.rfind("prefs_", 0) == 0 || name == "_boot.lua")
                    continue;
                std::filesystem::copy_file(entry.path(), mFolder + "/data/" + name, error);
                if (error)
                    return;
            }
        }
        std::ofstream(mFolder + "/data/_boot.lua", std::ios::trunc) << bootScript;
        setenv("XDG_DOCUMENTS_DIR", (mFolder + "/documents").c_str(), 1);
        DebugOutput::SetCapture(&mLog);
        Startup::InstallAll();
        StartupOptions options;
        options.mDataFolder = String(mFolder + "/data");
        options.mbHeadless = true;
        options.mFixedStep = kFrameStep;
        GameEngine::GetFrameTimer().SetFixedStep(options.mFixedStep);
        mbStarted = GameEngine::Initialize(options);
        if (mbStarted)
            GameWindow::Get()->Show(Win32::kSwShowNormal);
    }
    ~HeadlessBenchEngine() {
        GameEngine::Shutdown();
        DebugOutput::SetCapture(nullptr);
        if (!mFolder.empty())
            std::filesystem::remove_all(mFolder);
    }
    HeadlessBenchEngine(const HeadlessBenchEngine&) = delete;
    HeadlessBenchEngine& operator=(const HeadlessBenchEngine&) = delete;

    bool IsStarted() const { return mbStarted; }
    // What the console said since the last clear.
    const std::string& Log() const { return mLog; }
    // The console keeps what the frames say; it is dropped between runs.
    void ClearLog() { mLog.clear(); }

private:
    std::string mFolder;
    std::string mLog;
    bool mbStarted = false;
};
