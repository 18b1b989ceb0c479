#pragma once

#include "containers/ContainersHooks.h"
#include "core/Symbol.h"
#include "files/Blowfish.h"
#include "meta/MetaHooks.h"
#include "propertyset/MainPrefs.h"
#include "propertyset/PropertySet.h"
#include "propertyset/PropertySetHooks.h"
#include "resources/FileSysBase.h"
#include "resources/ObjCacheMgr.h"
#include "resources/ResourcesHooks.h"
#include "script/ScriptHooks.h"
#include "script/ScriptManager.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/MemoryDirectory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// What the script runtime uses of the application: a file system, an object cache and the main
// preferences, installed where the runtime finds them; everything goes with it.
struct ScriptTestApplication {
    ScriptTestApplication() {
        SetMainPrefs(&mPrefs);
        SetUserGamePrefs(&mGamePrefs);
        SetUserFileGrants(UserFileGrants());
    }
    ~ScriptTestApplication() {
        SetUserFileGrants(UserFileGrants());
        if (GetMainPrefs() == &mPrefs)
            SetMainPrefs(nullptr);
        if (GetUserGamePrefs() == &mGamePrefs)
            SetUserGamePrefs(nullptr);
        mGamePrefs.Clear();
        mPrefs.Clear();
        mpObjCache->ClearPersistentFlags();
        mpObjCache->FlushCache();
        mpObjCache.reset();
        mpFileSystem.reset();
    }

    std::unique_ptr<FileSysBase> mpFileSystem = std::make_unique<FileSysBase>();
    std::unique_ptr<ObjCacheMgr> mpObjCache = std::make_unique<ObjCacheMgr>();
    Handle<PropertySet> mPrefs;
    // The user's own "game_prefs.prop", the main preferences' parent where a test adds one.
    Handle<PropertySet> mGamePrefs;
};

// Empty main preferences (so the script manager finds its keys), a console that records every
// line, and the Lua state shut down after each test.
class ScriptFixture : public testing::Test {
protected:
    ScriptFixture() {
        RegisterMetaTypes();
        RegisterContainersTypes();
        RegisterPropertySetTypes();
        mpApplication->mPrefs =
            mpApplication->mpObjCache->AddCachedObject<PropertySet>("prefs.prop", new PropertySet());
        mpConsole = std::make_unique<ConsoleRecorder>();
    }
    ~ScriptFixture() override {
        ScriptManager::Shutdown();
        mpConsole.reset();
    }

    PropertySet& Prefs() { return *mpApplication->mPrefs.GetObject(); }

    // Builds the state, failing the test when it cannot.
    lua_State* Init() {
        EXPECT_TRUE(ScriptManager::Initialize());
        lua_State* L = ScriptManager::GetState();
        EXPECT_NE(L, nullptr);
        return L;
    }

    // Runs the chunk on the main state as the engine runs code: protected. The error message,
    // or "" when it ran.
    static std::string Run(const std::string& code) {
        lua_State* L = ScriptManager::GetState();
        if (L == nullptr)
            return "no state";
        std::string error;
        const bool returned = ScriptManager::EngineEntry([&] {
            const int top = lua_gettop(L);
            if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
                const char* message = lua_tostring(L, -1);
                error = message != nullptr ? message : "(no message)";
            }
            lua_settop(L, top);
        });
        return returned ? error : "the engine entry did not return";
    }

    // The value of a Lua expression as tostring gives it; "error: ..." when it fails.
    static std::string Eval(const std::string& expression) {
        lua_State* L = ScriptManager::GetState();
        std::string text;
        const std::string error = Run("__result = tostring(" + expression + ")");
        if (!error.empty())
            return "error: " + error;
        ScriptManager::EngineEntry([&] {
            lua_getglobal(L, "__result");
            text = lua_tostring(L, -1);
            lua_pop(L, 1);
        });
        return text;
    }

    // The texts of the recorded lines on one channel.
    std::vector<std::string> LinesOn(const std::string& channel) const {
        std::vector<std::string> texts;
        for (const ConsoleLine& line : mpConsole->LinesOn(channel))
            texts.push_back(line.text);
        return texts;
    }

    std::unique_ptr<ScriptTestApplication> mpApplication = std::make_unique<ScriptTestApplication>();
    std::unique_ptr<ConsoleRecorder> mpConsole;
};

// The same with one directory of script files in memory mounted in the file system, the script
// runtime's hooks installed (luaL_loadfile reads through the engine), and the loading state
// (pending script, current script name, thread calls) put back after each test.
class ScriptFileFixture : public ScriptFixture {
protected:
    ScriptFileFixture() : mSavedResourcesHooks(GetResourcesHooks()) {
        InstallScriptHooks();
        FileSysBase::Get()->AddDirectory(&mScripts, true);
    }
    ~ScriptFileFixture() override {
        ScriptManager::Shutdown();
        SetResourcesHooks(mSavedResourcesHooks);
        luaL_setloadfilehook(nullptr);
        luaL_setfopenhook(nullptr);
        ScriptManager::SetBootScript(String(), false);
        ScriptManager::SetCurrentScriptName(String());
        ScriptManager::SetThreadCalls(true);
        Blowfish::ResetDefaultKey();
    }

    void AddFile(const std::string& name, const std::string& bytes) { mScripts.AddFile(name, bytes); }
    // The text as the engine stores an enciphered script: its whole 8-byte blocks enciphered
    // with the default key setting, a shorter tail plain.
    static std::string Encipher(std::string text) {
        Blowfish cipher;
        cipher.InitDefaultKey();
        cipher.Encrypt(text.data(), text.size() - text.size() % Blowfish::kBlockBytes);
        return text;
    }

    // The recorded lines at one level.
    std::vector<ConsoleLine> LinesAt(int level) const {
        std::vector<ConsoleLine> lines;
        for (const ConsoleLine& line : mpConsole->Lines())
            if (line.level == level)
                lines.push_back(line);
        return lines;
    }

    ResourcesHooks mSavedResourcesHooks;
    MemoryDirectory mScripts{"scripts/"};
};
