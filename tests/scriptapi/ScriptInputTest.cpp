#include "ScriptAgentTestFixture.h"
#include "app/AppHooks.h"
#include "input/InputHooks.h"
#include "input/InputMapper.h"
#include "input/PlatformInputMapper.h"
#include "meta/Function1.h"
#include "scene/Agent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> gNativeCalls;
void RecordNativeCall(const InputMapper::RawEvent& event) {
    gNativeCalls.push_back(event.mKey * 10 + event.mType);
}

// Two mappers cached as "first.imap" and "second.imap", game input on, the platform table
// built, the hooks restored afterwards, and a Lua log: every mapped function appends a line to the global table
// "calls".
class ScriptInputTest : public ScriptAgentTest {
protected:
    ScriptInputTest() : mSavedAppHooks(GetAppHooks()) {
        RegisterInputTypes();
        PlatformInputMapper::Initialize();
        InputMapper::ResetState();
        InputMapper::SetGameInputActive(true);
        ObjCacheMgr* cache = mpApplication->mpObjCache.get();
        mFirst = cache->AddCachedObject<InputMapper>("first.imap", new InputMapper());
        mFirst.GetObject()->SetName("first.imap");
        mSecond = cache->AddCachedObject<InputMapper>("second.imap", new InputMapper());
        mSecond.GetObject()->SetName("second.imap");
        EXPECT_EQ(Run(R"(
            calls = {}
            function Log(text) calls[#calls + 1] = text end
            function Calls() local text = table.concat(calls, " ") calls = {} return text end)"),
                  "");
        gNativeCalls.clear();
        mpConsole->Clear();
    }
    ~ScriptInputTest() override {
        InputMapper::DeactivateAll();
        InputMapper::ResetState();
        InputMapper::SetGameInputActive(false);
        PlatformInputMapper::Release();
        mFirst.Clear();
        mSecond.Clear();
        SetAppHooks(mSavedAppHooks);
    }

    InputMapper& First() { return *mFirst.GetObject(); }
    InputMapper& Second() { return *mSecond.GetObject(); }

    // One input step, then what the mapped functions logged.
    std::string Step() {
        InputMapper::ProcessEvents();
        return Eval("Calls()");
    }

    AppHooks mSavedAppHooks;
    Handle<InputMapper> mFirst;
    Handle<InputMapper> mSecond;
};

TEST_F(ScriptInputTest, ScriptFunctionsAnswerAndReportAsTheTableSays) {
    ExpectCases({
        {"return InputGetInputCodeName(0x300)", {"\"Mouse Left Button (Xbox A, Wii A, PS3 Cross)\""}, {}},
        {"return InputGetInputCodeName(0x201)", {"\"Button 1 (Xbox B, PS3 Circle)\""}, {}},
        {"return InputGetInputCodeName(65)", {"\"A\""}, {}},
        {"return InputGetInputCodeName(0x999)", {"\" - UNKNOWN - \""}, {}},
        {"return InputGetInputCodeName('x')", {"\"None\""}, {}},
        {"return InputMapperIsActive('first.imap')", {"false"}, {}},
        {"InputMapperActivate('first.imap') return InputMapperIsActive('first.imap')", {"true"}, {}},
        {"return InputMapperIsActive('missing.imap')",
         {"false"},
         {Error("test:1 InputMapperIsActive: no input mapper \"missing.imap\"")}},
        {"InputMapperAddHandler('first.imap', 5)", {}, {Error("Invalid table or input mapper")}},
        {"InputMapperRemoveHandler('missing.imap', {})", {}, {Error("Invalid table or input mapper")}},
        {"InputMapperDeleteEvent('first.imap', 3)",
         {},
         {Error("test:1 InputMapperDeleteEvent: input mapper \"first.imap\" has no mapping 3")}},
        {"InputMapperSetInput('first.imap', -1, 5)",
         {},
         {Error("test:1 InputMapperSetInput: input mapper \"first.imap\" has no mapping -1")}},
        {"return InputIsJoystickEnabled(), IsJoystickXbox()", {"true", "false"}, {}},
        {"InputEnableJoystick(false) local off = InputIsJoystickEnabled() InputEnableJoystick(true) return off",
         {"false"},
         {}},
    });
}

TEST_F(ScriptInputTest, MappingWithTheAgentMarkerCallsTheFunctionNamedAfterTheAgent) {
    Ptr<Agent> door = Agent::CreateAgent(String("Door Left"), Room());
    ASSERT_EQ(Run(R"(
        function UseDoor_Left(e) Log("door:" .. e.agentName .. ":" .. e.code .. ":" .. e.type .. ":" .. e.controller) end
        _G["Use<AGENT>"] = function(e) Log("marker:" .. e.agentName) end
        InputMapperAddEvent("first.imap", 0x300, 0, "Use<AGENT>")
        InputMapperActivate("first.imap"))"),
              "");
    EXPECT_EQ(Step(), "");
    InputMapper::QueueEvent(0x300, 0, 0.5f, 0.5f, door.Get(), -1);
    EXPECT_EQ(Step(), "door:Door Left:768:0:-1");
    // The reference stays cached; switching off and on looks the name up again.
    First().SetActive(false);
    First().SetActive(true);
    EXPECT_EQ(Step(), "");
    InputMapper::QueueEvent(0x300, 0, 0.5f, 0.5f, nullptr, -1);
    EXPECT_EQ(Step(), "marker:");
}

TEST_F(ScriptInputTest, ShutdownSwitchesMappersOffAndDropsQueuedEventsWithTheirAgents) {
    Ptr<Agent> lamp = Agent::CreateAgent(String("Lamp"), Room());
    ASSERT_EQ(Run(R"(InputMapperActivate("first.imap"))"), "");
    EXPECT_EQ(Step(), "");
    InputMapper::QueueEvent(0x300, 0, 0.5f, 0.5f, lamp.Get(), -1);
    ASSERT_EQ(InputMapper::GetQueuedEventCount(), 1);
    InputMapper::Shutdown();
    EXPECT_EQ(InputMapper::GetQueuedEventCount(), 0);
    EXPECT_FALSE(First().IsActive());
}

TEST_F(ScriptInputTest, SetCallbackDropsTheArgumentListAndControllerOverrideReachesTheScript) {
    ASSERT_EQ(Run(R"lua(
        function Foo(e) Log("foo:" .. e.controller .. ":" .. e.x .. ":" .. e.y) end
        InputMapperAddEvent("first.imap", 65, 1, "Bar")
        InputMapperSetCallback("first.imap", 0, "Foo(1, 2)")
        InputMapperSetControllerOverride("first.imap", 0, 3)
        InputMapperActivate("first.imap"))lua"),
              "");
    EXPECT_EQ(std::string(First().GetMappedEvents()[0].mScriptFunction.c_str()), "Foo");
    Step();
    ASSERT_EQ(Run("InputMapperQueueEvent(65, 1, 0.25, 0.5)"), "");
    EXPECT_EQ(Step(), "foo:3:0.25:0.5");
}

TEST_F(ScriptInputTest, MappersActivatedInSuccessiveFramesReceiveInActivationOrder) {
    ASSERT_EQ(Run(R"(
        function One(e) Log("one") end
        function Two(e) Log("two") end
        function TwoAgain(e) Log("two-again") end
        InputMapperAddEvent("first.imap", 13, 0, "One")
        InputMapperAddEvent("second.imap", 13, 0, "Two")
        InputMapperAddEvent("second.imap", 13, 0, "TwoAgain")
        InputMapperActivate("second.imap"))"),
              "");
    Step();
    ASSERT_EQ(Run("InputMapperActivate('first.imap')"), "");
    Step();
    InputMapper::QueueEvent(13, 0, 0, 0, nullptr, -1);
    EXPECT_EQ(Step(), "two two-again one");
    EXPECT_EQ(Eval("table.concat(InputMapperGetActiveMapperNames(), ',')"), "second.imap,first.imap");
}

TEST_F(ScriptInputTest, MapperActivatedDuringDispatchHearsEventsFromTheNextStep) {
    ASSERT_EQ(Run(R"(
        function One(e) Log("one") InputMapperActivate("second.imap") end
        function Two(e) Log("two") end
        InputMapperAddEvent("first.imap", 13, 0, "One")
        InputMapperAddEvent("second.imap", 13, 0, "Two")
        InputMapperActivate("first.imap"))"),
              "");
    Step();
    InputMapper::QueueEvent(13, 0, 0, 0, nullptr, -1);
    EXPECT_EQ(Step(), "one");
    InputMapper::QueueEvent(13, 0, 0, 0, nullptr, -1);
    EXPECT_EQ(Step(), "one two");
}

TEST_F(ScriptInputTest, EventQueuedFromAMappingIsDispatchedInTheSameStep) {
    ASSERT_EQ(Run(R"(
        function One(e) Log("one") InputMapperQueueEvent(14, 0) end
        function Again(e) Log("again") end
        InputMapperAddEvent("first.imap", 13, 0, "One")
        InputMapperAddEvent("first.imap", 14, 0, "Again")
        InputMapperActivate("first.imap"))"),
              "");
    Step();
    InputMapper::QueueEvent(13, 0, 0, 0, nullptr, -1);
    EXPECT_EQ(Step(), "one again");
    EXPECT_EQ(InputMapper::GetQueuedEventCount(), 0);
}

TEST_F(ScriptInputTest, MappingThatQueuesItsOwnEventForeverEndsTheStepWithOneLine) {
    ASSERT_EQ(Run(R"(
        count = 0
        function Loop(e) count = count + 1 InputMapperQueueEvent(13, 0) end
        InputMapperAddEvent("first.imap", 13, 0, "Loop")
        InputMapperActivate("first.imap"))"),
              "");
    Step();
    mpConsole->Clear();
    InputMapper::QueueEvent(13, 0, 0, 0, nullptr, -1);
    Step();
    EXPECT_EQ(Eval("count"), "4097");
    EXPECT_EQ(mpConsole->Lines(),
              (std::vector<ConsoleLine>{
                  {0, "", "InputMapper: more than 4096 events queued in one input step; the rest are dropped"}}));
}

TEST_F(ScriptInputTest, HandlerTablesAreCalledAsMethodsAndTheLastRemovalSwitchesOff) {
    ASSERT_EQ(Run(R"(
        handler = {name = "h"}
        function handler:Press(e) Log(self.name .. ":" .. e.code) end
        InputMapperAddEvent("first.imap", 32, 0, "Press")
        InputMapperAddHandler("first.imap", handler))"),
              "");
    EXPECT_TRUE(First().IsActive());
    Step();
    InputMapper::QueueEvent(32, 0, 0, 0, nullptr, -1);
    EXPECT_EQ(Step(), "h:32");
    ASSERT_EQ(Run("InputMapperRemoveHandler('first.imap', handler)"), "");
    EXPECT_FALSE(First().IsActive());
    EXPECT_TRUE(First().GetHandlers().empty());
}

TEST_F(ScriptInputTest, MissingFunctionIsReportedAndNativeCallbacksStillRun) {
    First().AddEvent(27, 1, "NoSuchFunction", -1);
    First().AddEventCallback(0, new Function1<InputMapper::RawEvent>(&RecordNativeCall));
    First().SetActive(true);
    Step();
    InputMapper::QueueEvent(27, 1, 0, 0, nullptr, -1);
    EXPECT_EQ(Step(), "");
    EXPECT_EQ(gNativeCalls, std::vector<int>{271});
    EXPECT_EQ(mpConsole->Lines(), (std::vector<ConsoleLine>{Output("Lua Function NoSuchFunction can not be found!")}));
}

TEST_F(ScriptInputTest, DeletingAMiddleMappingKeepsTheLaterCallbacks) {
    First().AddEvent(1, 0, "", -1);
    First().AddEvent(2, 0, "", -1);
    First().AddEvent(3, 0, "", -1);
    for (int i = 0; i < 3; ++i)
        First().AddEventCallback(i, new Function1<InputMapper::RawEvent>(&RecordNativeCall));
    ASSERT_EQ(Run("InputMapperDeleteEvent('first.imap', 1)"), "");
    First().SetActive(true);
    Step();
    for (int code = 1; code <= 3; ++code)
        InputMapper::QueueEvent(code, 0, 0, 0, nullptr, -1);
    Step();
    EXPECT_EQ(gNativeCalls, (std::vector<int>{10, 30}));
}

TEST_F(ScriptInputTest, WithGameInputOffNoCallFollowsNowOrLater) {
    ASSERT_EQ(Run(R"(
        function Key(e) Log("key") end
        InputMapperAddEvent("first.imap", 65, 0, "Key")
        InputMapperActivate("first.imap"))"),
              "");
    Step();
    InputMapper::SetGameInputActive(false);
    InputMapper::QueueEvent(65, 0, 0, 0, nullptr, -1);
    EXPECT_EQ(Step(), "");
    InputMapper::SetGameInputActive(true);
    EXPECT_EQ(Step(), "");
    // Queued while on, input then off before the step: dropped too.
    InputMapper::QueueEvent(65, 0, 0, 0, nullptr, -1);
    InputMapper::SetGameInputActive(false);
    EXPECT_EQ(Step(), "");
    InputMapper::SetGameInputActive(true);
    EXPECT_EQ(Step(), "");
}

TEST_F(ScriptInputTest, MapperSwitchedOffByItsOwnFunctionLetsTheNextMapperHearTheEvent) {
    ASSERT_EQ(Run(R"(
        function One(e) Log("one") InputMapperDeactivate("first.imap") end
        function Two(e) Log("two") end
        InputMapperAddEvent("first.imap", 13, 0, "One")
        InputMapperAddEvent("second.imap", 13, 0, "Two")
        InputMapperActivate("first.imap")
        InputMapperActivate("second.imap"))"),
              "");
    Step();
    InputMapper::QueueEvent(13, 0, 0, 0, nullptr, -1);
    EXPECT_EQ(Step(), "one two");
}

TEST_F(ScriptInputTest, ClosingTheScriptStateSwitchesTheActiveMappersOffAndDropsTheirReferences) {
    InstallInputHooks();
    ASSERT_EQ(Run(R"(
        function Key(e) Log("key") end
        handler = {}
        InputMapperAddEvent("first.imap", 65, 0, "Key")
        InputMapperActivate("first.imap")
        InputMapperAddHandler("second.imap", handler))"),
              "");
    Step();
    InputMapper::QueueEvent(65, 0, 0, 0, nullptr, -1);
    EXPECT_EQ(Step(), "key");
    ASSERT_NE(First().GetMappedEvents()[0].mScriptFunctionRef, 0);
    ScriptManager::Shutdown();
    EXPECT_FALSE(First().IsActive());
    EXPECT_FALSE(Second().IsActive());
    EXPECT_EQ(First().GetMappedEvents()[0].mScriptFunctionRef, 0);
    EXPECT_TRUE(Second().GetHandlers().empty());
    EXPECT_TRUE(InputMapper::GetActiveMappers().empty());
}

TEST_F(ScriptInputTest, GameWindowEventsAndTheGameInputSwitchReachTheQueueThroughTheHooks) {
    InstallInputHooks();
    const AppHooks& hooks = GetAppHooks();
    ASSERT_NE(hooks.mpQueueInputEvent, nullptr);
    ASSERT_NE(hooks.mpSetGameInputActive, nullptr);
    hooks.mpQueueInputEvent(65, 1, 0.0f, 0.0f, true);
    const std::vector<InputMapper::RawEvent> queued = InputMapper::GetQueuedEvents();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].mKey, 65);
    EXPECT_EQ(queued[0].mType, 1);
    EXPECT_EQ(queued[0].mController, -1);
    EXPECT_EQ(queued[0].mpAgent.Get(), nullptr); // no game window, so nothing under the cursor
    hooks.mpSetGameInputActive(false);
    EXPECT_FALSE(InputMapper::IsGameInputActive());
    hooks.mpQueueInputEvent(66, 0, 0.0f, 0.0f, false);
    EXPECT_EQ(InputMapper::GetQueuedEventCount(), 1);
}

TEST_F(ScriptInputTest, ActivationLocksTheCacheRecordOnce) {
    HandleObjectInfo* record = First().GetCacheRecord();
    ASSERT_NE(record, nullptr);
    const int before = record->GetLockCount();
    First().SetActive(true);
    First().SetActive(true);
    EXPECT_EQ(record->GetLockCount(), before + 1);
    InputMapper::DeactivateAll();
    EXPECT_EQ(record->GetLockCount(), before);
    EXPECT_TRUE(InputMapper::GetPendingMappers().empty());
}

} // namespace
