#include "scene/Rollover.h"

#include "AgentTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the rollover tracking asked of the cursor and the script, in order.
std::vector<std::string> gEvents;

class RolloverTest : public AgentTest {
protected:
    RolloverTest() {
        gEvents.clear();
        SceneHooks hooks = GetSceneHooks();
        hooks.mpApplyDefaultCursorProps = [] { gEvents.emplace_back("default"); };
        hooks.mpApplyRolloverCursorProps = [](const Handle<PropertySet>& props) {
            gEvents.push_back("props(" + std::string(props.GetObjectName().c_str()) + ")");
        };
        hooks.mpCallAgentFunction = [](const char* function, Agent* first, Agent* second) {
            EXPECT_EQ(second, nullptr);
            gEvents.push_back(std::string(function) + "(" + first->GetName().c_str() + ")");
        };
        SetSceneHooks(hooks);
        mRolloverFile = MakeSet(Rollover::kModuleFile);
        InitModulePropertyHandles();
        mHand = MakeSet("hand.prop");
        mEye = MakeSet("eye.prop");
    }
    ~RolloverTest() override {
        Rollover::ReleaseRolloverState();
        Rollover::SetRolledOnCallback("");
        Rollover::SetRolledOffCallback("");
    }

    // An agent with the rollover module whose cursor set is props.
    Ptr<Agent> Hotspot(const char* name, const Handle<PropertySet>& props) {
        Handle<PropertySet> classProps = MakeSet(std::string(name) + ".prop");
        Of(classProps).AddParent(mRolloverFile, false);
        Of(classProps).SetKeyValue(Symbol(Rollover::kCursorPropsKey), props, true);
        return CreateAndSetUp(mRoom, name, classProps);
    }

    static std::vector<std::string> Track(Agent* picked) {
        gEvents.clear();
        Rollover::TrackRollover(picked);
        return gEvents;
    }

    using Events = std::vector<std::string>;
    Handle<PropertySet> mRolloverFile;
    Handle<PropertySet> mHand;
    Handle<PropertySet> mEye;
};

} // namespace

TEST_F(RolloverTest, MovingFromOneAgentToAnotherRollsTheFirstOffThenTheSecondOn) {
    Ptr<Agent> a = Hotspot("A", mHand);
    Ptr<Agent> b = Hotspot("B", mEye);
    EXPECT_EQ(Track(a.Get()), (Events{"props(hand.prop)"}));
    EXPECT_EQ(Track(a.Get()), Events{});
    EXPECT_EQ(Track(b.Get()), (Events{"default", "props(eye.prop)"}));
    EXPECT_EQ(Rollover::GetRolledOverAgent(), b.Get());
    EXPECT_EQ(Track(nullptr), (Events{"default"}));
    EXPECT_EQ(Rollover::GetRolledOverAgent(), nullptr);
    EXPECT_EQ(Track(nullptr), Events{});
}

TEST_F(RolloverTest, AnAgentWithoutTheModuleIsNotRememberedButTheOldOneRollsOff) {
    Ptr<Agent> a = Hotspot("A", mHand);
    Ptr<Agent> plain = CreateAndSetUp(mRoom, "Plain");
    EXPECT_EQ(plain->GetNode()->GetObjData<Rollover>(Symbol(), false), nullptr);
    Track(a.Get());
    EXPECT_EQ(Track(plain.Get()), (Events{"default"}));
    EXPECT_EQ(Rollover::GetRolledOverAgent(), nullptr);
    EXPECT_EQ(Track(plain.Get()), Events{});
}

TEST_F(RolloverTest, WithCallbackNamesTheScriptIsCalledAndTheCursorLeftAlone) {
    Ptr<Agent> a = Hotspot("A", mHand);
    Ptr<Agent> b = Hotspot("B", mEye);
    Rollover::SetRolledOnCallback("OnRoll");
    Rollover::SetRolledOffCallback("OffRoll");
    EXPECT_EQ(Track(a.Get()), (Events{"OnRoll(A)"}));
    EXPECT_EQ(Track(b.Get()), (Events{"OffRoll(A)", "OnRoll(B)"}));
    // Switching one off brings back the cursor change on that side only.
    Rollover::SetRolledOnCallback("");
    EXPECT_EQ(Track(a.Get()), (Events{"OffRoll(B)", "props(hand.prop)"}));
}

TEST_F(RolloverTest, AnAgentThatDiesWhileRolledOverIsNeverRolledOff) {
    Ptr<Agent> a = Hotspot("A", mHand);
    Ptr<Agent> b = Hotspot("B", mEye);
    Track(a.Get());
    Agent::DeleteAgent(a);
    EXPECT_EQ(Rollover::GetRolledOverAgent(), nullptr);
    EXPECT_EQ(Track(nullptr), Events{});
    EXPECT_EQ(Track(b.Get()), (Events{"props(eye.prop)"}));
}

TEST_F(RolloverTest, ChangingTheCursorSetMovesTheLockAndTheAgentsEndDropsIt) {
    auto locks = [](const Handle<PropertySet>& props) { return props.GetObjectInfo()->GetLockCount(); };
    const int hand = locks(mHand);
    const int eye = locks(mEye);
    Ptr<Agent> a = Hotspot("A", mHand);
    auto* record = a->GetNode()->GetObjData<Rollover>(Symbol(), false);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mpAgent.Get(), a.Get());
    EXPECT_EQ(locks(mHand), hand + 1);

    a->GetRuntimeProperties()->SetKeyValue(Symbol(Rollover::kCursorPropsKey), mEye, true);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(locks(mHand), hand);
    EXPECT_EQ(locks(mEye), eye + 1);

    a->GetRuntimeProperties()->SetKeyValue(Symbol(Rollover::kCursorPropsKey), Handle<PropertySet>(), true);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(locks(mEye), eye);
    EXPECT_TRUE(record->mhCursorProps.IsEmpty());

    a->GetRuntimeProperties()->SetKeyValue(Symbol(Rollover::kCursorPropsKey), mHand, true);
    PropertySet::UpdateModifiedSets();
    Agent::DeleteAgent(a);
    EXPECT_EQ(locks(mHand), hand);
}
