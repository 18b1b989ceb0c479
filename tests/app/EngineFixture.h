#pragma once

#include "AppStartup.h"
#include "app/AppHooks.h"
#include "app/Application.h"
#include "app/GameEngine.h"
#include "core/FunctionBase.h"
#include "core/Symbol.h"
#include "core/TextBuffer.h"
#include "files/FileInterface.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/DebugOutput.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/MemoryFileSystem.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// A game data folder and a home folder in a temporary folder, the user's variables pointed into
// that home (so the user folder is "<home>/Documents/Quillfen Games/data/"), the engine started
// on the data folder, and everything the engine's console wrote.
class EngineFixture : public testing::Test {
protected:
    static constexpr const char* kExecutable = "/opt/quillfen/bin/quillfen";

    void SetUp() override {
        mEnvironment.IsolateUser(Home());
        std::filesystem::create_directories(Home());
        std::filesystem::create_directories(DataPath());
        GameEngine::SetExecutablePath(kExecutable);
        InstallAppStartup();
        DebugOutput::SetCapture(&mLog);
        // Death tests re-run the test in a new process, since the job workers are threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    void TearDown() override {
        GameEngine::Shutdown();
        DebugOutput::SetCapture(nullptr);
        GameEngine::SetExecutablePath("");
        GameEngine::SetSpaceHeldAtStart(false);
    }

    std::string DataPath() const { return mFolder / "data"; }
    std::string Home() const { return mFolder / "home"; }
    // The user folder of the data folder, without a separator at the end.
    std::string UserPath() const { return Home() + "/Documents/Quillfen Games/data"; }
    void Write(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(mFolder / ("data/" + name)).parent_path());
        mFolder.WriteFile("data/" + name, bytes);
    }
    void WriteUser(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(UserPath());
        mFolder.WriteFile("home/Documents/Quillfen Games/data/" + name, bytes);
    }
    std::string ReadUser(const std::string& name) const {
        return mFolder.ReadFile("home/Documents/Quillfen Games/data/" + name);
    }
    bool UserHas(const std::string& name) const { return std::filesystem::exists(UserPath() + "/" + name); }
    void WriteInstallValues(const std::string& lines) {
        std::filesystem::create_directories(Home() + "/.config/quillfen");
        mFolder.WriteFile("home/.config/quillfen/install.txt", lines);
    }
    // Headless on the data folder; a run through Main lasts two frames of a thirtieth of a
    // second.
    StartupOptions Options() const {
        StartupOptions options;
        options.mDataFolder = String(DataPath());
        options.mbHeadless = true;
        options.mFixedStep = 1.0f / 30.0f;
        options.mFrameLimit = 2;
        return options;
    }
    // The file's bytes as the file system finds them; "<none>" when no directory holds it.
    static std::string ReadThrough(const char* name) {
        FileInterface* file = FileSysBase::Get()->OpenFile(name, FileInterface::kModeRead);
        if (file == nullptr)
            return "<none>";
        std::string bytes(file->GetSize(), '\0');
        bytes.resize(file->Read(bytes.data(), file->GetSize()));
        FileSysBase::CloseFileGlobal(file);
        return bytes;
    }
    // Reads a prop file's bytes into the set, outside the engine (call it while none runs);
    // false when they do not read as one.
    static bool ReadPropBytes(const std::string& bytes, PropertySet* set) {
        // Shut-down frees every type description; a start registers them again.
        RegisterTypesBelowStartup();
        MemoryFileSystem files;
        files.mFiles["read.prop"] = bytes;
        MetaStream stream;
        if (!stream.Open("read.prop", MetaStream::eModeRead))
            return false;
        return Meta::PerformSerialize(set, GetMetaClassDescription<PropertySet>(), nullptr, stream) != eMetaOp_Fail &&
               stream.GetErrorFlags() == 0;
    }
    bool Logged(const std::string& text) const { return mLog.find(text) != std::string::npos; }
    // From now on every line of the running engine's console is kept, with its level and channel,
    // in mLines. (A ConsoleRecorder would be replaced by the console the engine installs.)
    void RecordLines() {
        class Recorder : public FunctionBase {
        public:
            explicit Recorder(std::vector<ConsoleLine>* lines) : mpLines(lines) {}
            bool Equals(const FunctionBase& other) const override { return &other == this; }
            void Call1(const void* value, MetaClassDescription* /*type*/) override {
                const auto* line = static_cast<const TextBuffer::Line*>(value);
                const char* channel = line->GetChannel();
                mpLines->push_back({line->GetLevel(), channel != nullptr ? channel : "", line->GetText()});
            }

        private:
            std::vector<ConsoleLine>* mpLines;
        };
        ASSERT_NE(Application::Get(), nullptr);
        Application::Get()->mConsole.AddListener(new Recorder(&mLines));
    }
    bool HasLine(int level, const std::string& text) const {
        for (const ConsoleLine& line : mLines) {
            if (line.level == level && line.text == text)
                return true;
        }
        return false;
    }
    PropertySet* Prefs() const { return GameEngine::GetLoadedPrefs(); }

    TestTempFolder mFolder;
    ScopedEnvironment mEnvironment;
    std::string mLog;
    std::vector<ConsoleLine> mLines;
};
