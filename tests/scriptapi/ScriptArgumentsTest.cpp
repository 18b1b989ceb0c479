// Agents and scenes as script arguments and tables, and the values of the chore and language
// types, driven through scripts in a Lua state.
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptApiHooks.h"

#include "animation/AnimationHooks.h"
#include "chore/AnimOrChore.h"
#include "chore/ChoreHooks.h"
#include "language/LanguageHooks.h"
#include "language/LanguageResProxy.h"
#include "resources/HandleObjectInfo.h"
#include "scene/Agent.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "script/ScriptHooks.h"
#include "testsupport/ScriptFixture.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using testing::EndsWith;

// The scene "room.scene" in the cache with the agent "Hero" in it, whose runtime set
// ("hero.prop", Count = 4) has the scene-level set ("hero_scene.prop", Mood = "calm") as its
// parent. Scripts reach them through the functions below.
class ScriptArgumentsTest : public ScriptFixture {
protected:
    ScriptArgumentsTest() : mSavedScriptHooks(GetScriptHooks()), mSavedSceneHooks(GetSceneHooks()) {
        RegisterSceneTypes();
        RegisterAnimationTypes();
        RegisterChoreTypes();
        RegisterLanguageTypes();
        InstallScriptApiHooks();
        ObjCacheMgr* cache = mpApplication->mpObjCache.get();
        mRoom = cache->AddCachedObject<Scene>("room.scene", new Scene());
        mSceneProps = cache->AddCachedObject<PropertySet>("hero_scene.prop", new PropertySet());
        mSceneProps.GetObject()->SetKeyValue<String>("Mood", String("calm"), true);
        mRuntime = cache->AddCachedObject<PropertySet>("hero.prop", new PropertySet());
        Runtime().SetKeyValue<int>("Count", 4, true);
        Runtime().AddParent(mSceneProps, false);
        mHero = Agent::CreateAgent("Hero", mRoom.GetObject());
        mHero->SetRuntimeProperties(mRuntime);

        lua_State* L = Init();
        lua_register(L, "AgentObject", &AgentObject);
        lua_register(L, "AgentName", &AgentName);
        lua_register(L, "HandleObject", &HandleObject);
        lua_register(L, "SceneName", &SceneName);
        lua_register(L, "MakeSymbol", &MakeSymbol);
        mpConsole->Clear();
    }
    ~ScriptArgumentsTest() override {
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> doomed(agent);
            Agent::DeleteAgent(doomed);
        }
        ScriptManager::Shutdown();
        SetScriptHooks(mSavedScriptHooks);
        SetSceneHooks(mSavedSceneHooks);
    }

    PropertySet& Runtime() { return *mRuntime.GetObject(); }

    // The agent's table (ToAgent of the argument); nil for no agent.
    static int AgentObject(lua_State* L) {
        Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        if (agent == nullptr) {
            lua_pushnil(L);
            return 1;
        }
        ScriptApi::GetAgentScriptObject(agent.Get(), ScriptObject::AgentObject)->PushTable(L, false);
        return 1;
    }
    // The name of ToAgent's agent; nil for none.
    static int AgentName(lua_State* L) {
        Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        if (agent == nullptr)
            lua_pushnil(L);
        else
            lua_pushstring(L, agent->GetName().c_str());
        return 1;
    }
    // The handle object of the resource named by the argument; nothing for an empty handle.
    static int HandleObject(lua_State* L) {
        const HandleBase handle = ScriptManager::ToHandle(L, 1);
        return ScriptObject::PushForHandle(L, handle, ScriptObject::PlainObject) != 0 ? 1 : 0;
    }
    // The cache name of ToScene's scene; nil for none.
    static int SceneName(lua_State* L) {
        Ptr<Scene> scene = ScriptApi::ToScene(L, 1);
        if (scene == nullptr)
            lua_pushnil(L);
        else
            lua_pushstring(L, scene->GetHandle().GetObjectName().c_str());
        return 1;
    }
    static int MakeSymbol(lua_State* L) {
        ScriptManager::PushValue(L, ScriptManager::ToSymbol(L, 1));
        return 1;
    }

    std::vector<std::string> ErrorLines() const { return LinesOn("ScriptError"); }

    ScriptHooks mSavedScriptHooks;
    SceneHooks mSavedSceneHooks;
    Handle<Scene> mRoom;
    Handle<PropertySet> mSceneProps;
    Handle<PropertySet> mRuntime;
    Ptr<Agent> mHero;
};

TEST_F(ScriptArgumentsTest, OneAgentIsOneTableUntilReleasedToLua) {
    ASSERT_EQ(Run("a = AgentObject('Hero') b = AgentObject('HERO')"), "");
    EXPECT_EQ(Eval("rawequal(a, b)"), "true");
    EXPECT_EQ(mHero->mScriptObjectCount, 1);
    ScriptObject* first = ScriptManager::FindScriptObject(mHero.Get()).Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->meKind, ScriptObject::AgentObject);
    EXPECT_EQ(first->GetTypeName(), "Agent");

    first->ReleaseToLua(ScriptManager::GetState(), false);
    ASSERT_EQ(Run("c = AgentObject('Hero')"), "");
    EXPECT_EQ(Eval("rawequal(a, c)"), "false");
    EXPECT_EQ(mHero->mScriptObjectCount, 2);
    // Both lead to the agent.
    EXPECT_EQ(Eval("AgentName(a) .. AgentName(c)"), "HeroHero");
    // The released one goes with its table, and with it its count on the agent.
    EXPECT_EQ(Run("a = nil b = nil collectgarbage('collect')"), "");
    EXPECT_EQ(mHero->mScriptObjectCount, 1);
    EXPECT_TRUE(ErrorLines().empty());
}

// All scripts see of an agent's table: no metatable, the fields "__ScriptObject" (a userdata
// without a metatable, its own, kept across pushes) and "mProps" (the runtime set's one table).
TEST_F(ScriptArgumentsTest, AnAgentsTableHoldsItsUserdataAndItsSetsTable) {
    ASSERT_EQ(Run("a = AgentObject('Hero') keys = {} for k in pairs(a) do keys[#keys + 1] = k end table.sort(keys)"),
              "");
    EXPECT_EQ(Eval("table.concat(keys, ' ')"), "__ScriptObject mProps");
    EXPECT_EQ(Eval("getmetatable(a)"), "nil");
    EXPECT_EQ(Eval("type(a.__ScriptObject) .. ' ' .. tostring(getmetatable(a.__ScriptObject))"), "userdata nil");
    EXPECT_EQ(Eval("rawequal(a.__ScriptObject, AgentObject('Hero').__ScriptObject)"), "true");
    EXPECT_EQ(Eval("rawequal(a.__ScriptObject, a.mProps.__ScriptObject)"), "false");
    EXPECT_EQ(Eval("rawequal(a.mProps, HandleObject('hero.prop'))"), "true");
    EXPECT_EQ(Eval("rawequal(getmetatable(a.mProps), getmetatable(HandleObject('hero_scene.prop')))"), "true");
    EXPECT_EQ(Eval("({[a.__ScriptObject] = 'hero'})[AgentObject('Hero').__ScriptObject]"), "hero");
    EXPECT_EQ(Eval("AgentName({__ScriptObject = a.__ScriptObject})"), "Hero");
    EXPECT_TRUE(ErrorLines().empty());
}

// The agent's table leads nowhere once the agent is deleted; the runtime set's table a script
// kept still reads the set, and once no script holds it the set is no longer held for scripts.
TEST_F(ScriptArgumentsTest, ADeletedAgentsTableLeadsNowhereAndItsSetGoesWithItsLastTable) {
    HandleObjectInfo* runtime = mRuntime.GetObjectInfo();
    const int handles = runtime->ModifyHandleCount(0);
    ASSERT_EQ(Run("a = AgentObject('Hero') props = a.mProps"), "");
    EXPECT_EQ(runtime->ModifyHandleCount(0), handles + 1);
    Agent::DeleteAgent(mHero);
    // Lua decides the set's record now: the engine keeps none.
    EXPECT_EQ(ScriptManager::FindScriptObject(runtime), nullptr);
    EXPECT_EQ(Eval("AgentName(a)"), "nil");
    EXPECT_EQ(Eval("a.mProps"), "nil");
    EXPECT_THAT(ErrorLines(),
                ElementsAre(EndsWith(": Parameter at index 1 is not a valid Z4 object! (no script object)")));
    EXPECT_EQ(Eval("props.Count"), "4");
    EXPECT_EQ(Run("a = nil props = nil collectgarbage() collectgarbage()"), "");
    // The agent's handle and the scripts' are gone.
    EXPECT_EQ(runtime->ModifyHandleCount(0), handles - 1);
}

TEST_F(ScriptArgumentsTest, EveryHolderOfADeletedAgentsUserdataLeadsNowhere) {
    ASSERT_EQ(Run("a = AgentObject('Hero') copy = {} for k, v in pairs(a) do copy[k] = v end "
                  "saved = a.__ScriptObject"),
              "");
    EXPECT_EQ(Eval("AgentName(copy)"), "Hero");
    Agent::DeleteAgent(mHero);
    for (const char* holder : {"a", "copy", "{__ScriptObject = saved}"}) {
        SCOPED_TRACE(holder);
        mpConsole->Clear();
        EXPECT_EQ(Eval(std::string("AgentName(") + holder + ")"), "nil");
        EXPECT_THAT(ErrorLines(),
                    ElementsAre(EndsWith(": Parameter at index 1 is not a valid Z4 object! (no script object)")));
    }
    // The copy's runtime set outlives the agent.
    EXPECT_EQ(Eval("copy.mProps.Count"), "4");
}

TEST_F(ScriptArgumentsTest, ADeletedAgentsCountedObjectGoesWithItsLastReference) {
    ASSERT_EQ(Run("a = AgentObject('Hero')"), "");
    Ptr<ScriptObject> held = ScriptManager::FindScriptObject(mHero.Get());
    const int live = ScriptObject::GetLiveCount();
    const int released = ScriptObject::GetReleasedCount();
    Agent::DeleteAgent(mHero);
    // Unbound but kept: the table leads to an object of nothing. Its runtime set's record went
    // to the collector.
    EXPECT_EQ(held->mpObject, nullptr);
    EXPECT_EQ(ScriptObject::GetLiveCount(), live - 2);
    EXPECT_EQ(ScriptObject::GetReleasedCount(), released + 1);
    EXPECT_EQ(Eval("AgentName(a)"), "nil");
    EXPECT_TRUE(ErrorLines().empty());
    // Shut-down leaves it to its holder.
    ScriptManager::Shutdown();
    EXPECT_EQ(held->mRefCount, 1);
    held = nullptr;
    Init();
}

TEST_F(ScriptArgumentsTest, AnObjectReleasedToLuaIsUnboundWhenItsAgentIsDeleted) {
    ASSERT_EQ(Run("a = AgentObject('Hero')"), "");
    ScriptManager::FindScriptObject(mHero.Get())->ReleaseToLua(ScriptManager::GetState(), false);
    ASSERT_EQ(Run("b = AgentObject('Hero')"), "");
    EXPECT_EQ(mHero->mScriptObjectCount, 2);
    Agent::DeleteAgent(mHero);
    // No longer found through the agent, yet not left bound to it.
    EXPECT_EQ(Eval("AgentName(a)"), "nil");
    EXPECT_EQ(Eval("AgentName(b)"), "nil");
    EXPECT_THAT(ErrorLines(),
                ElementsAre(EndsWith(": Parameter at index 1 is not a valid Z4 object! (no script object)")));
    EXPECT_EQ(Run("a = nil collectgarbage('collect')"), "");
    EXPECT_EQ(ScriptObject::GetReleasedCount(), 0);
}

TEST_F(ScriptArgumentsTest, MPropsReadsAndWritesTheRuntimeSet) {
    ASSERT_EQ(Run("a = AgentObject('Hero')"), "");
    EXPECT_EQ(Eval("a.mProps.count"), "4");
    EXPECT_EQ(Eval("a.mProps.Mood"), "calm");
    // The agent's table itself has no keys of the set.
    EXPECT_EQ(Eval("a.Count"), "nil");
    EXPECT_EQ(Eval("a.mProps['']"), "nil");
    EXPECT_EQ(Eval("a.mProps[true]"), "nil");
    EXPECT_EQ(Run("a.mProps[''] = 1 a.mProps[true] = 1 a.mProps.Count = 9 a.mProps.Mood = 'wary'"), "");
    EXPECT_EQ(*Runtime().GetKeyValuePtr<int>("Count", false), 9);
    // Stored locally; the scene-level set keeps its value.
    EXPECT_EQ(*Runtime().GetKeyValuePtr<String>("Mood", false), "wary");
    EXPECT_EQ(*mSceneProps.GetObject()->GetKeyValuePtr<String>("Mood", false), "calm");
    EXPECT_TRUE(mpConsole->Lines().empty());

    EXPECT_EQ(Run("a.mProps.Missing = 5"), "");
    EXPECT_FALSE(Runtime().ExistKey("Missing", true));
    EXPECT_FALSE(mSceneProps.GetObject()->ExistKey("Missing", true));
    EXPECT_EQ(mpConsole->Lines(), (std::vector<ConsoleLine>{{0, "", "Key \"Missing\" not found in property set"}}));
}

TEST_F(ScriptArgumentsTest, AgentArgumentsByNameOrObject) {
    Ptr<Agent> seven = Agent::CreateAgent("7", nullptr);
    struct Case {
        const char* argument;
        const char* name;
    };
    for (const Case& c :
         {Case{"'hero'", "Hero"}, Case{"7", "7"}, Case{"AgentObject('Hero')", "Hero"}, Case{"'nobody'", "nil"},
          Case{"MakeSymbol('Hero')", "nil"}, Case{"HandleObject('room.scene')", "nil"}}) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(Eval(std::string("AgentName(") + c.argument + ")"), c.name);
    }
    // Outside a script thread a mismatch is not reported.
    EXPECT_TRUE(ErrorLines().empty());
    EXPECT_EQ(Eval("AgentName({})"), "nil");
    EXPECT_THAT(ErrorLines(),
                ElementsAre(EndsWith(": Parameter at index 1 is not a valid Z4 object! (no script object)")));
}

TEST_F(ScriptArgumentsTest, APropertySetHandleObjectIsNoAgent) {
    // Run as a script thread: mismatches are reported only there.
    ScriptManager::Execute("r = AgentName(HandleObject('hero.prop'))");
    EXPECT_EQ(Eval("r"), "nil");
    EXPECT_THAT(ErrorLines(), ElementsAre(EndsWith(": ScriptObject is not of requested type.")));
    // A Symbol object is no agent either, silently.
    mpConsole->Clear();
    ScriptManager::Execute("r = AgentName(MakeSymbol('Hero'))");
    EXPECT_EQ(Eval("r"), "nil");
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(ScriptArgumentsTest, SceneArgumentsByNameHandleOrAgent) {
    struct Case {
        const char* argument;
        const char* scene;
    };
    for (const Case& c : {Case{"'Room'", "room.scene"}, Case{"'room.txt'", "room.scene"},
                          Case{"HandleObject('room.scene')", "room.scene"}, Case{"AgentObject('Hero')", "room.scene"},
                          Case{"nil", "nil"}, Case{"'nowhere'", "nil"}, Case{"HandleObject('hero.prop')", "nil"},
                          Case{"MakeSymbol('Room')", "nil"}}) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(Eval(std::string("SceneName(") + c.argument + ")"), c.scene);
    }
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(ScriptArgumentsTest, SetupCallbacksReceiveTheAgentsTable) {
    ASSERT_EQ(Run("function OnSetupAgent(agent) seen = AgentName(agent) count = agent.mProps.Count end"), "");
    lua_State* L = ScriptManager::GetState();
    lua_getglobal(L, "OnSetupAgent");
    ScriptManager::AddAgentSetupCallback(luaL_ref(L, LUA_GLOBALSINDEX));
    GetSceneHooks().mpCallSetupAgentHooks(mHero.Get());
    EXPECT_EQ(Eval("seen .. count"), "Hero4");
    EXPECT_EQ(ScriptManager::FindScriptObject(mHero.Get())->meKind, ScriptObject::AgentObject);
}

TEST_F(ScriptArgumentsTest, SceneCallbacksReceiveTheScenesHandleObject) {
    ASSERT_EQ(Run("function EngineOnSceneOpenFinished(scene, other) opened = SceneName(scene) rest = other end"), "");
    GetSceneHooks().mpCallSceneFunction("EngineOnSceneOpenFinished", mRoom.GetObject());
    EXPECT_EQ(Eval("opened"), "room.scene");
    EXPECT_EQ(Eval("rest"), "nil");
    // A function that does not exist is not called and not reported.
    GetSceneHooks().mpCallSceneFunction("EngineOnSceneAddFinished", mRoom.GetObject());
    EXPECT_TRUE(mpConsole->Lines().empty());
}

TEST_F(ScriptArgumentsTest, AnimOrChoreKeysReadAndStoreTheirResource) {
    ObjCacheMgr* cache = mpApplication->mpObjCache.get();
    // Made as the cache deletes them, through their descriptions.
    Handle<Animation> walk = cache->AddCachedObject<Animation>(
        "walk.anm", static_cast<Animation*>(GetMetaClassDescription<Animation>()->New()));
    Handle<Chore> wave =
        cache->AddCachedObject<Chore>("wave.chore", static_cast<Chore*>(GetMetaClassDescription<Chore>()->New()));
    AnimOrChore idle;
    idle.SetAnimation(walk);
    Runtime().SetKeyValue<AnimOrChore>("Idle", idle, true);
    Runtime().SetKeyValue<LanguageResProxy>("Line", LanguageResProxy(3), true);
    ASSERT_EQ(Run("props = AgentObject('Hero').mProps"), "");

    EXPECT_EQ(Eval("rawequal(props.Idle, HandleObject('walk.anm'))"), "true");
    EXPECT_EQ(Eval("type(props.Line)"), "string");

    EXPECT_EQ(Run("props.Idle = HandleObject('wave.chore')"), "");
    const AnimOrChore* stored = Runtime().GetKeyValuePtr<AnimOrChore>("Idle", false);
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->mhAnim.IsEmpty());
    EXPECT_EQ(stored->mhChore.GetObjectInfo(), wave.GetObjectInfo());
    EXPECT_EQ(Eval("rawequal(props.Idle, HandleObject('wave.chore'))"), "true");

    // A record of another type stores nothing.
    EXPECT_EQ(Run("props.Idle = HandleObject('hero.prop')"), "");
    EXPECT_EQ(Runtime().GetKeyValuePtr<AnimOrChore>("Idle", false)->mhChore.GetObjectInfo(), wave.GetObjectInfo());
    EXPECT_TRUE(ErrorLines().empty());

    // Neither resolves: nil.
    Runtime().SetKeyValue<AnimOrChore>("Idle", AnimOrChore(), true);
    EXPECT_EQ(Eval("props.Idle"), "nil");
}

} // namespace
