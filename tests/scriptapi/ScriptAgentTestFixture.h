#pragma once

#include "ScriptFunctionFixture.h"
#include "animation/AnimationHooks.h"
#include "chore/ChoreHooks.h"
#include "language/LanguageHooks.h"
#include "propertyset/PropertySet.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Agent.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "script/ScriptHooks.h"
#include "scriptapi/ScriptApiHooks.h"

#include <string>
#include <vector>

// The open scene "room" (cached as "room.scene") and the class sets "a.prop" (Name "A",
// Colour "red", Game Selectable false) and "b.prop" (Name "B", Size 2) in the cache, with every
// script function in a real state. Lua helpers for the cases: V(v) writes a vector or
// quaternion as "x,y,z[,w]" with three decimals (no "-0.000"), N(n) a number likewise.
class ScriptAgentTest : public ScriptFunctionFixture {
protected:
    ScriptAgentTest() : mSavedScriptHooks(GetScriptHooks()), mSavedSceneHooks(GetSceneHooks()) {
        RegisterSceneTypes();
        RegisterAnimationTypes();
        RegisterChoreTypes();
        RegisterLanguageTypes();
        InstallScriptApiHooks();
        ObjCacheMgr* cache = mpApplication->mpObjCache.get();
        mA = cache->AddCachedObject<PropertySet>("a.prop", new PropertySet());
        mA.GetObject()->SetKeyValue<String>(Symbol("Name"), String("A"), true);
        mA.GetObject()->SetKeyValue<String>(Symbol("Colour"), String("red"), true);
        mA.GetObject()->SetKeyValue<bool>(Symbol("Game Selectable"), false, true);
        mB = cache->AddCachedObject<PropertySet>("b.prop", new PropertySet());
        mB.GetObject()->SetKeyValue<String>(Symbol("Name"), String("B"), true);
        mB.GetObject()->SetKeyValue<float>(Symbol("Size"), 2.0f, true);
        mRoomHandle = cache->AddCachedObject<Scene>("room.scene", new Scene());
        Room()->mName = "room";
        Room()->Open();
        EXPECT_EQ(Run(R"(
            local function F(n)
                local text = string.format("%.3f", n)
                if text == "-0.000" then text = "0.000" end
                return text
            end
            function N(n) return F(n) end
            I = {x=0, y=0, z=0, w=1}
            function V(v)
                if v == nil then return nil end
                local text = F(v.x) .. "," .. F(v.y) .. "," .. F(v.z)
                if v.w ~= nil then text = text .. "," .. F(v.w) end
                return text
            end)"),
                  "");
        mpConsole->Clear();
    }
    ~ScriptAgentTest() override {
        Scene::RemoveAll();
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> doomed(agent);
            Agent::DeleteAgent(doomed);
        }
        ScriptManager::Shutdown();
        SetScriptHooks(mSavedScriptHooks);
        SetSceneHooks(mSavedSceneHooks);
    }

    // ScriptFunctionFixture's cases, comparing only the lines up to mMaxLevel (the errors and the
    // family's messages): the set-up and cache notes of the other levels are not this family's.
    void ExpectCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.mSnippet);
            mpConsole->Clear();
            EXPECT_EQ(Returns(c.mSnippet), c.mReturns);
            std::vector<ConsoleLine> errors;
            for (const ConsoleLine& line : mpConsole->Lines())
                if (line.level <= mMaxLevel)
                    errors.push_back(line);
            EXPECT_EQ(errors, c.mLines);
        }
    }

    Scene* Room() { return mRoomHandle.GetObject(); }

    // The names of the room's records in list order.
    std::vector<std::string> RecordNames() {
        std::vector<std::string> names;
        for (const Scene::AgentInfo* info = Room()->mAgentList.GetHead(); info != nullptr;
             info = Scene::AgentList::Next(info))
            names.push_back(info->mAgentName.c_str());
        return names;
    }

    // A line written without a channel.
    static ConsoleLine Plain(const std::string& text) { return {0, "", text}; }

    ScriptHooks mSavedScriptHooks;
    SceneHooks mSavedSceneHooks;
    Handle<PropertySet> mA;
    Handle<PropertySet> mB;
    Handle<Scene> mRoomHandle;
    // The highest console level ExpectCases compares.
    int mMaxLevel = 0;
};
