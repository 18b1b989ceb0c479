#include "SelectableTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// The script as the triggers see it: the global functions that exist, each call made as
// "<function>(<agent names>)", and what a call does.
std::set<std::string> gFunctions;
std::vector<std::string> gCalls;
std::function<void(const std::string& function)> gOnCall;

class TriggerTest : public SelectableTest {
protected:
    TriggerTest() {
        gFunctions = {"OnEnter", "OnExit"};
        gCalls.clear();
        gOnCall = nullptr;
        SceneHooks hooks = GetSceneHooks();
        hooks.mpScriptFunctionExists = [](const char* function) { return gFunctions.count(function) != 0; };
        hooks.mpCallAgentFunction = [](const char* function, Agent* first, Agent* second) {
            std::string call = std::string(function) + "(";
            if (first != nullptr)
                call += first->GetName().c_str();
            if (second != nullptr)
                call += std::string(",") + second->GetName().c_str();
            gCalls.push_back(call + ")");
            if (gOnCall)
                gOnCall(function);
        };
        SetSceneHooks(hooks);
        Of(mTriggerFile).SetKeyValue(Symbol(Trigger::kEnabledKey), true, true);
        mNamedZone = ClassOf("namedzone.prop", mTriggerFile);
        Of(mNamedZone).SetKeyValue(Symbol(Trigger::kEnteredCallbackKey), String("OnEnter"), true);
        Of(mNamedZone).SetKeyValue(Symbol(Trigger::kExitedCallbackKey), String("OnExit"), true);
    }
    ~TriggerTest() override { gOnCall = nullptr; }

    // The calls one pass makes.
    static std::vector<std::string> Pass() {
        gCalls.clear();
        Trigger::UpdateAll();
        return gCalls;
    }

    static void Delete(const char* name) {
        Ptr<Agent> agent = Agent::FindAgent(Symbol(name));
        ASSERT_TRUE(agent);
        Agent::DeleteAgent(agent);
    }

    using Calls = std::vector<std::string>;
    Handle<PropertySet> mNamedZone;
};

const Vector3 kInside(0.0f, 0.0f, 0.2f);
const Vector3 kOutside(5.0f, 0.0f, 0.0f);

} // namespace

TEST_F(TriggerTest, AnAgentStandingInsideEntersOnTheFirstPassAndExitsWhenItLeaves) {
    Place(mRoom, "Zone", Vector3(), mNamedZone);
    Ptr<Agent> box = Place(mRoom, "Box", kInside, mBoxClass);
    Place(mRoom, "Far", kOutside, mBoxClass);
    EXPECT_EQ(Pass(), (Calls{"OnEnter(Zone,Box)"}));
    EXPECT_EQ(Pass(), Calls{});
    // The box is tested in its own frame: turned, a long box still reaches in.
    Move(box, Vector3(0.0f, 0.0f, 2.0f), [] {
        Quaternion q;
        q.SetEuler(0.0f, 1.5707964f, 0.0f);
        return q;
    }());
    SetKey(box, Selectable::kExtentsMinKey, Vector3(-3.0f, -0.5f, -0.5f));
    SetKey(box, Selectable::kExtentsMaxKey, Vector3(3.0f, 0.5f, 0.5f));
    EXPECT_EQ(Pass(), Calls{});
    Move(box, kOutside);
    EXPECT_EQ(Pass(), (Calls{"OnExit(Zone,Box)"}));
    // A callback naming no function calls nothing, and the state still changes.
    gFunctions.clear();
    Move(box, kInside);
    EXPECT_EQ(Pass(), Calls{});
    EXPECT_EQ(TriggerOf(Agent::FindAgent(Symbol("Zone")))->mInside.size(), 1u);
}

TEST_F(TriggerTest, WithoutCallbackNamesTheComposedFunctionIsCalledWithoutArguments) {
    gFunctions = {"BoxEnteredZone", "BoxExitedZone"};
    Place(mRoom, "Zone", Vector3(), mTriggerClass);
    Ptr<Agent> box = Place(mRoom, "Box", kInside, mBoxClass);
    // No such function for this one: nothing is called for it.
    Place(mRoom, "Crate", kInside, mBoxClass);
    EXPECT_EQ(Pass(), (Calls{"BoxEnteredZone()"}));
    Move(box, kOutside);
    EXPECT_EQ(Pass(), (Calls{"BoxExitedZone()"}));
}

TEST_F(TriggerTest, AnAgentHiddenInsideGivesOneExitAndAHiddenAgentNeverEnters) {
    Place(mRoom, "Zone", Vector3(), mNamedZone);
    Ptr<Agent> box = Place(mRoom, "Box", kInside, mBoxClass);
    Ptr<Agent> ghost = Place(mRoom, "Ghost", kInside, mBoxClass);
    ghost->SetVisible(false);
    EXPECT_EQ(Pass(), (Calls{"OnEnter(Zone,Box)"}));
    box->SetVisible(false);
    EXPECT_EQ(Pass(), (Calls{"OnExit(Zone,Box)"}));
    EXPECT_EQ(Pass(), Calls{});
}

TEST_F(TriggerTest, WithATargetNameOnlyThatAgentIsTestedAndTheCallbackGetsTheTriggerAlone) {
    Ptr<Agent> zone = Place(mRoom, "Zone", Vector3(), mNamedZone);
    SetKey(zone, Trigger::kTargetNameKey, String("Box"));
    Ptr<Agent> box = Place(mRoom, "Box", kInside, mBoxClass);
    Place(mRoom, "Other", kInside, mBoxClass);
    EXPECT_EQ(Pass(), (Calls{"OnEnter(Zone)"}));
    Move(box, kOutside);
    EXPECT_EQ(Pass(), (Calls{"OnExit(Zone)"}));
    // A target that names no agent, or one without a box, does nothing.
    SetKey(zone, Trigger::kTargetNameKey, String("Nobody"));
    EXPECT_EQ(Pass(), Calls{});
}

TEST_F(TriggerTest, AnAgentDeletedInsideLeavesWithoutAnExit) {
    Ptr<Agent> zone = Place(mRoom, "Zone", Vector3(), mNamedZone);
    Place(mRoom, "Box", kInside, mBoxClass);
    EXPECT_EQ(Pass(), (Calls{"OnEnter(Zone,Box)"}));
    Delete("Box");
    EXPECT_TRUE(TriggerOf(zone)->mInside.empty());
    EXPECT_EQ(Pass(), Calls{});
}

TEST_F(TriggerTest, ACallbackDeletingItsOwnTriggerEndsThatTriggersPassAndTheOthersGoOn) {
    Place(mRoom, "Zone", Vector3(), mNamedZone);
    Place(mRoom, "Zone2", Vector3(20.0f, 0.0f, 0.0f), mNamedZone);
    Place(mRoom, "Box", kInside, mBoxClass);
    Place(mRoom, "Crate", kInside, mBoxClass);
    Place(mRoom, "Post", Vector3(20.0f, 0.0f, 0.2f), mBoxClass);
    gOnCall = [](const std::string&) {
        if (Agent::FindAgent(Symbol("Zone")))
            Delete("Zone");
    };
    const Calls calls = Pass();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rfind("OnEnter(Zone,", 0), 0u);
    EXPECT_EQ(calls[1], "OnEnter(Zone2,Post)");
}

TEST_F(TriggerTest, ACallbackDeletingAnAgentStillToBeTestedSkipsIt) {
    Place(mRoom, "Zone", Vector3(), mNamedZone);
    Place(mRoom, "Box", kInside, mBoxClass);
    Place(mRoom, "Crate", kInside, mBoxClass);
    // Whichever enters first deletes the other.
    gOnCall = [](const std::string&) {
        for (const char* name : {"Box", "Crate"}) {
            if (gCalls.back().find(name) == std::string::npos && Agent::FindAgent(Symbol(name)))
                Delete(name);
        }
    };
    EXPECT_EQ(Pass().size(), 1u);
    EXPECT_EQ(Pass(), Calls{});
}

TEST_F(TriggerTest, ADisabledTriggerKeepsWhatIsInsideAndOnlyRealChangesFireLater) {
    Ptr<Agent> zone = Place(mRoom, "Zone", Vector3(), mNamedZone);
    Ptr<Agent> box = Place(mRoom, "Box", kInside, mBoxClass);
    Ptr<Agent> crate = Place(mRoom, "Crate", kOutside, mBoxClass);
    EXPECT_EQ(Pass(), (Calls{"OnEnter(Zone,Box)"}));
    SetKey(zone, Trigger::kEnabledKey, false);
    Move(crate, kInside);
    EXPECT_EQ(Pass(), Calls{});
    EXPECT_EQ(TriggerOf(zone)->mInside.size(), 1u);
    SetKey(zone, Trigger::kEnabledKey, true);
    EXPECT_EQ(Pass(), (Calls{"OnEnter(Zone,Crate)"}));
}

TEST_F(TriggerTest, ACallbackDisablingItsTriggerFreezesItForTheRestOfThePass) {
    Ptr<Agent> zone = Place(mRoom, "Zone", Vector3(), mNamedZone);
    Place(mRoom, "Box", kInside, mBoxClass);
    Place(mRoom, "Crate", kInside, mBoxClass);
    gOnCall = [](const std::string&) {
        Agent::FindAgent(Symbol("Zone"))
            ->GetRuntimeProperties()
            ->SetKeyValue(Symbol(Trigger::kEnabledKey), false, true);
        PropertySet::UpdateModifiedSets();
    };
    EXPECT_EQ(Pass().size(), 1u);
    EXPECT_EQ(TriggerOf(zone)->mInside.size(), 1u);
    gOnCall = nullptr;
    SetKey(zone, Trigger::kEnabledKey, true);
    EXPECT_EQ(Pass().size(), 1u);
    EXPECT_EQ(TriggerOf(zone)->mInside.size(), 2u);
}

TEST_F(TriggerTest, OverlappingTriggersSeeEachOtherButNotAgentsOfOtherScenes) {
    Place(mRoom, "Zone", Vector3(), mNamedZone);
    Place(mRoom, "Zone2", kInside, mNamedZone);
    Scene* other = MakeScene("Other", true);
    Place(other, "Stranger", kInside, mBoxClass);
    const Calls calls = Pass();
    EXPECT_EQ(calls, (Calls{"OnEnter(Zone,Zone2)", "OnEnter(Zone2,Zone)"}));
}
