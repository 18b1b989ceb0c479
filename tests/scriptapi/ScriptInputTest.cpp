#include "ScriptAgentTestFixture.h"
#include "app/AppHooks.h"
#include "app/Platform.h"
#include "input/InputHooks.h"
#include "input/InputMapper.h"
#include "input/PlatformInputMapper.h"
#include "meta/Function1.h"
#include "platform/WindowSystem.h"
#include "platform/WindowsConstants.h"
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

TEST_F(ScriptInputTest, ScriptFunctionsAnswerAsTheTableSaysAndOnlyAddHandlerComplains) {
    ExpectCases({
        {"return InputGetInputCodeName(0x300)", {"\"Mouse Left Button (Xbox A, Wii A, PS3 Cross)\""}, {}},
        {"return InputGetInputCodeName(0x201)", {"\"Button 1 (Xbox B, PS3 Circle)\""}, {}},
        {"return InputGetInputCodeName(32)", {"\"Space Bar\""}, {}},
        {"return InputGetInputCodeName(47)", {"\"Delp\""}, {}},
        {"return InputGetInputCodeName(65)", {"\"A\""}, {}},
        {"return InputGetInputCodeName(5000)", {"\" - UNKNOWN - \""}, {}},
        {"return InputGetInputCodeName('x')", {"\"None\""}, {}},
        {"return IsJoystickXbox()", {"false"}, {}},
        {"return InputMapperIsActive('first.imap')", {"false"}, {}},
        {"InputMapperActivate('first.imap') return InputMapperIsActive('first.imap')", {"true"}, {}},
        {"InputMapperActivate('first.imap', false) return InputMapperIsActive('first.imap')", {"false"}, {}},
        {"InputMapperActivate('first.imap', nil) return InputMapperIsActive('first.imap')", {"false"}, {}},
        {"return InputMapperIsActive('missing.imap')", {"false"}, {}},
        {"InputMapperActivate('missing.imap') InputMapperClear('missing.imap')", {}, {}},
        {"InputMapperAddHandler('first.imap', nil)", {}, {Error("Invalid table or input mapper")}},
        {"InputMapperAddHandler('first.imap', 5)", {}, {Error("Invalid table or input mapper")}},
        {"InputMapperAddHandler('missing.imap', {})", {}, {Error("Invalid table or input mapper")}},
        {"InputMapperRemoveHandler('missing.imap', {})", {}, {}},
        {"InputMapperRemoveHandler('first.imap', {})", {}, {}},
        {"InputMapperSetInput('first.imap', -1, 5) InputMapperSetEvent('first.imap', 3, 1)", {}, {}},
        {"InputMapperSetCallback('first.imap', 0, 'F') InputMapperDeleteEvent('first.imap', 0)", {}, {}},
        {"return InputMapperDeactivateAll(7, 'x')", {"7", "\"x\""}, {}},
        {"return InputPCMouseButtonsAreSwapped()", {"false"}, {}},
        {"InputEnableNunchuk(true) InputSetVibration(1, 2, 3)", {}, {}},
    });
    EXPECT_EQ(First().GetEventCount(), 0);
    EXPECT_TRUE(First().GetHandlers().empty());
}

TEST_F(ScriptInputTest, AddEventReadsWhatItsArgumentCountGives) {
    struct AddCase {
        const char* mCall;
        int mCode;
        int mEvent;
        const char* mFunction;
        int mController;
    };
    const AddCase cases[] = {
        {"InputMapperAddEvent('first.imap')", 0, 0, "", -1},
        {"InputMapperAddEvent('first.imap', 65)", 65, 0, "", -1},
        {"InputMapperAddEvent('first.imap', 65, 1)", 65, 1, "", -1},
        {"InputMapperAddEvent('first.imap', 65, 1, 'OnA')", 65, 1, "OnA", -1},
        {"InputMapperAddEvent('first.imap', 65, 1, 'OnA', 2)", 65, 1, "OnA", 2},
        {"InputMapperAddEvent('first.imap', 65, 1, 'OnA', 2, 9)", 0, 0, "", -1},
        {"InputMapperAddEvent('first.imap', 66.9, 1)", 66, 1, "", -1},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.mCall);
        First().ClearEvents();
        ASSERT_EQ(Run(c.mCall), "");
        ASSERT_EQ(First().GetEventCount(), 1);
        const InputMapper::EventMapping& mapping = First().GetMappedEvents()[0];
        EXPECT_EQ(mapping.mInputCode, c.mCode);
        EXPECT_EQ(mapping.mEvent, c.mEvent);
        EXPECT_EQ(std::string(mapping.mScriptFunction.c_str()), c.mFunction);
        EXPECT_EQ(mapping.mControllerIndexOverride, c.mController);
    }
    // Duplicates are kept.
    ASSERT_EQ(Run("InputMapperAddEvent('first.imap', 1) InputMapperAddEvent('first.imap', 1)"), "");
    EXPECT_EQ(First().GetEventCount(), 3);
}

TEST_F(ScriptInputTest, MappingEditsIgnoreIndexesTheMapperDoesNotHoldButDeletePastTheEndTakesTheLast) {
    ASSERT_EQ(Run(R"lua(
        InputMapperAddEvent("first.imap", 1)
        InputMapperAddEvent("first.imap", 2)
        InputMapperAddEvent("first.imap", 3)
        InputMapperDeleteEvent("first.imap", -1)
        InputMapperSetInput("first.imap", 3, 99)
        InputMapperSetInput("first.imap", -1, 99)
        InputMapperSetEvent("first.imap", 1, 1)
        InputMapperSetControllerOverride("first.imap", 0, -7)
        InputMapperSetControllerOverride("first.imap", 1, 4)
        InputMapperSetCallback("first.imap", 2, "Use(a, (b))")
        InputMapperSetCallback("first.imap", 1, "Plain"))lua"),
              "");
    const DCArray<InputMapper::EventMapping>& mappings = First().GetMappedEvents();
    ASSERT_EQ(mappings.GetSize(), 3);
    EXPECT_EQ(mappings[0].mInputCode, 1);
    EXPECT_EQ(mappings[0].mControllerIndexOverride, -1);
    EXPECT_EQ(mappings[1].mEvent, 1);
    EXPECT_EQ(mappings[1].mControllerIndexOverride, 4);
    EXPECT_EQ(std::string(mappings[1].mScriptFunction.c_str()), "Plain");
    EXPECT_EQ(std::string(mappings[2].mScriptFunction.c_str()), "Use");
    ASSERT_EQ(Run("InputMapperDeleteEvent('first.imap', 10)"), "");
    ASSERT_EQ(First().GetEventCount(), 2);
    EXPECT_EQ(First().GetMappedEvents()[1].mInputCode, 2);
    EXPECT_EQ(mpConsole->Lines(), std::vector<ConsoleLine>{});
}

TEST_F(ScriptInputTest, ActivationShowsInTheActiveNamesOnlyFromTheNextInputStep) {
    EXPECT_EQ(Returns("InputMapperActivate('first.imap') InputMapperDeactivateAll() "
                      "return InputMapperIsActive('first.imap'), #InputMapperGetActiveMapperNames()"),
              (std::vector<std::string>{"true", "0"}));
    Step();
    EXPECT_EQ(Eval("table.concat(InputMapperGetActiveMapperNames(), ',')"), "first.imap");
    ASSERT_EQ(Run("InputMapperDeactivateAll()"), "");
    EXPECT_FALSE(First().IsActive());
}

TEST_F(ScriptInputTest, QueuedEventReachesTheMappedFunctionWithTheEventTable) {
    ASSERT_EQ(Run(R"(
        function OnA(e)
            Log(e.code .. ":" .. e.type .. ":" .. e.x .. ":" .. e.y .. ":" .. e.controller .. ":" ..
                tostring(e.agent) .. ":[" .. e.agentName .. "]")
        end
        InputMapperAddEvent("first.imap", 65, 0, "OnA")
        InputMapperActivate("first.imap"))"),
              "");
    Step();
    ASSERT_EQ(Run("InputMapperQueueEvent(65, 0)"), "");
    EXPECT_EQ(Step(), "65:0:0:0:-1:nil:[]");
}

TEST_F(ScriptInputTest, QueueEventTakesOnlyInputCodesAndNamesTheAgentGiven) {
    Ptr<Agent> lamp = Agent::CreateAgent(String("Lamp"), Room());
    ASSERT_EQ(Run("InputMapperQueueEvent(0, 0) InputMapperQueueEvent(1027, 0) InputMapperQueueEvent(-5, 1)"), "");
    EXPECT_EQ(InputMapper::GetQueuedEventCount(), 0);
    ASSERT_EQ(Run("InputMapperQueueEvent(1026, 1) InputMapperQueueEvent(800, 0, 'Lamp')"), "");
    const std::vector<InputMapper::RawEvent> queued = InputMapper::GetQueuedEvents();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].mKey, 1026);
    EXPECT_EQ(queued[0].mType, 1);
    EXPECT_EQ(queued[0].mController, -1);
    EXPECT_EQ(queued[0].mpAgent.Get(), nullptr);
    EXPECT_EQ(queued[1].mKey, 800);
    EXPECT_EQ(queued[1].mpAgent.Get(), lamp.Get());
    EXPECT_TRUE(queued[1].mIMAPFilter.IsEmpty());
}

TEST_F(ScriptInputTest, VirtualKeysArePressedOnlyWhenTheEngineKnowsThem) {
    WindowSystem windows;
    WindowSystem::Set(&windows);
    Platform::Create();
    windows.InjectKey(Win32::kVkA, true);
    windows.InjectKey(Win32::kVkLWin, true);
    windows.InjectKey(Win32::kVkAdd, true);
    windows.InjectMouseButton(Win32::kVkLButton, true);
    ExpectCases({
        {"return InputPCIsVKeyPressed(65)", {"true"}, {}},
        {"return InputPCIsVKeyPressed(1)", {"true"}, {}},
        {"return InputPCIsVKeyPressed(91)", {"false"}, {}},
        {"return InputPCIsVKeyPressed(107)", {"false"}, {}},
        {"return InputPCIsVKeyPressed(66)", {"false"}, {}},
        {"return InputPCIsVKeyPressed(768)", {"false"}, {}},
    });
    Platform::Destroy();
    WindowSystem::Set(nullptr);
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
    InputMapper::QueueEvent(65, 1, 0.25f, 0.5f, nullptr, -1);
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
