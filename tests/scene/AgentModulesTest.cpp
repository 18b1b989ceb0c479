#include "scene/AgentModules.h"

#include "AgentTestSupport.h"
#include "scene/Selectable.h"
#include "scene/Trigger.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The attach steps of the higher libraries, recorded with how many records the node held when
// each ran, so the order against the records of this library shows.
std::vector<std::pair<std::string, int>> gSteps;

template <AgentModule kKind> void RecordStep(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile) {
    if (AgentHasModule(agent.Get(), moduleFile))
        gSteps.emplace_back(GetAgentModuleInfo(kKind).mpKind, agent->GetNode()->GetObjDataCount());
}

// The kinds of the records on the node, head to tail.
std::vector<std::string> RecordKinds(Agent* agent) {
    std::vector<std::string> kinds;
    for (const ObjOwner::ObjData* record = agent->GetNode()->GetObjDataHead(); record != nullptr;
         record = record->mpNext) {
        EXPECT_TRUE(record->mName.IsEmpty());
        kinds.push_back(record->mpObjDescription->mpTypeInfoName);
    }
    return kinds;
}

class AgentModulesTest : public AgentTest {
protected:
    AgentModulesTest() { gSteps.clear(); }

    // The selectable file, and the trigger file with the selectable file as parent.
    void MakeModuleFiles(bool withTrigger = true) {
        mSelectableFile = MakeSet("module_selectable.prop");
        if (!withTrigger)
            return;
        mTriggerFile = MakeSet("module_trigger.prop");
        Of(mTriggerFile).AddParent(mSelectableFile, false);
    }

    Handle<PropertySet> ClassWithParents(const char* name, const std::vector<Handle<PropertySet>>& parents) {
        Handle<PropertySet> classProps = MakeSet(name);
        for (const Handle<PropertySet>& parent : parents)
            Of(classProps).AddParent(parent, false);
        return classProps;
    }

    Handle<PropertySet> mSelectableFile;
    Handle<PropertySet> mTriggerFile;
};

} // namespace

TEST_F(AgentModulesTest, AClassInheritingTheTriggerFileGetsASelectableThenATriggerAndNothingElse) {
    MakeModuleFiles();
    InitModulePropertyHandles();
    Ptr<Agent> agent = CreateAndSetUp(mRoom, "Zone", ClassWithParents("zone.prop", {mTriggerFile}));
    EXPECT_EQ(RecordKinds(agent.Get()), (std::vector<std::string>{"class Selectable", "class Trigger"}));
    auto* selectable = agent->GetNode()->GetObjData<Selectable>(Symbol(), false);
    auto* trigger = agent->GetNode()->GetObjData<Trigger>(Symbol(), false);
    ASSERT_NE(selectable, nullptr);
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(selectable->mpAgent.Get(), agent.Get());
    EXPECT_EQ(trigger->mpAgent.Get(), agent.Get());
}

TEST_F(AgentModulesTest, AgentsWithoutModuleFilesOrWithOnlyStepLessModulesGetNoRecords) {
    MakeModuleFiles();
    const Handle<PropertySet> cursorFile = MakeSet("module_cursor.prop");
    const Handle<PropertySet> dialogFile = MakeSet("module_dialog.prop");
    InitModulePropertyHandles();
    Ptr<Agent> plain = CreateAndSetUp(mRoom, "Plain", ClassWithParents("plain.prop", {}));
    Ptr<Agent> talker = CreateAndSetUp(mRoom, "Talker", ClassWithParents("talker.prop", {cursorFile, dialogFile}));
    EXPECT_EQ(plain->GetNode()->GetObjDataCount(), 0);
    EXPECT_EQ(talker->GetNode()->GetObjDataCount(), 0);
}

TEST_F(AgentModulesTest, AModuleFileMissingFromTheDataMeansNoModuleAndNoMessage) {
    // A class file on disk naming the trigger file as parent; only the selectable file exists.
    mData.AddFile("box.prop", HandFile(1, 0, {"module_selectable.prop", "module_trigger.prop"}, LE32(0)));
    MakeModuleFiles(false);
    InitModulePropertyHandles();
    // Loading the class file reports its missing parent; the set-up says nothing more.
    Ptr<Agent> agent = CreateAgent(mRoom, "Box", Handle<PropertySet>(String("box.prop")));
    mConsole.Clear();
    Agent::SetupPendingAgents();
    EXPECT_EQ(RecordKinds(agent.Get()), (std::vector<std::string>{"class Selectable"}));
    for (const ConsoleLine& line : mConsole.Lines())
        EXPECT_EQ(line.text.find("module_"), std::string::npos) << line;
}

TEST_F(AgentModulesTest, StepsRunInTheAttachOrderOfTheTable) {
    MakeModuleFiles();
    SceneHooks hooks = GetSceneHooks();
    hooks.mpAttachSkeleton = &RecordStep<eModuleSkeleton>;
    hooks.mpAttachRenderable = &RecordStep<eModuleRenderable>;
    hooks.mpAttachPathTo = &RecordStep<eModulePathTo>;
    hooks.mpAttachNavCam = &RecordStep<eModuleNavCam>;
    hooks.mpAttachText = &RecordStep<eModuleText>;
    hooks.mpAttachFootsteps = &RecordStep<eModuleFootsteps>;
    hooks.mpAttachWalkAnimator = &RecordStep<eModuleWalkAnimator>;
    hooks.mpAttachStyle = &RecordStep<eModuleStyle>;
    hooks.mpAttachLipSync = &RecordStep<eModuleLipSync>;
    hooks.mpAttachMoviePlayer = &RecordStep<eModuleMoviePlayer>;
    hooks.mpAttachAfterEffect = &RecordStep<eModuleAfterEffect>;
    SetSceneHooks(hooks);

    std::vector<Handle<PropertySet>> files{mTriggerFile};
    for (int kind = 0; kind < eModuleCount; ++kind) {
        const AgentModuleInfo& info = GetAgentModuleInfo(static_cast<AgentModule>(kind));
        if (kind != eModuleSelectable && kind != eModuleTrigger)
            files.push_back(MakeSet(info.mpFileName));
    }
    InitModulePropertyHandles();
    Ptr<Agent> agent = CreateAndSetUp(mRoom, "Everything", ClassWithParents("everything.prop", files));

    // The scene record (1), the light (2), the camera (3) and the selectable (4) before the
    // skeleton (5), the rollover (10) and the trigger (11) between text (9) and footsteps (13),
    // the viewport (18), then the after effect (19).
    EXPECT_EQ(gSteps, (std::vector<std::pair<std::string, int>>{{"skeleton", 4},
                                                                {"renderable", 4},
                                                                {"path_to", 4},
                                                                {"nav_cam", 4},
                                                                {"text", 4},
                                                                {"footsteps", 6},
                                                                {"walk_animator", 6},
                                                                {"style", 6},
                                                                {"lipsync", 6},
                                                                {"movieplayer", 6},
                                                                {"after_effect", 7}}));
    EXPECT_EQ(RecordKinds(agent.Get()), (std::vector<std::string>{"class SceneInstData", "class LightInstance",
                                                                  "class Camera", "class Selectable", "class Rollover",
                                                                  "class Trigger", "class RenderObject_Viewport"}));
}

TEST_F(AgentModulesTest, TheTableNamesEveryFileAndPointsEachHandleAtItsRecord) {
    MakeModuleFiles();
    InitModulePropertyHandles();
    int previous = 0;
    for (int kind = 0; kind < eModuleCount; ++kind) {
        const AgentModuleInfo& info = GetAgentModuleInfo(static_cast<AgentModule>(kind));
        SCOPED_TRACE(info.mpKind);
        EXPECT_EQ(std::string(info.mpFileName), std::string("module_") + info.mpKind + ".prop");
        const Handle<PropertySet>& handle = GetModulePropertyHandle(static_cast<AgentModule>(kind));
        EXPECT_EQ(handle.IsEmpty(), !info.mbHasHandle);
        if (info.mbHasHandle) {
            EXPECT_EQ(handle.GetObjectName(), String(info.mpFileName));
        }
        if (info.mAttachPosition > 0) {
            EXPECT_EQ(info.mAttachPosition, previous + 1);
            previous = info.mAttachPosition;
        }
    }
    EXPECT_EQ(previous, 19);
    EXPECT_EQ(GetAgentModuleInfo(eModuleTrigger).mParent, eModuleSelectable);
    EXPECT_EQ(GetAgentModuleInfo(eModuleDialogChoice).mParent, eModuleSelectable);
    EXPECT_EQ(GetModulePropertyHandle(eModuleSelectable).GetObject(), mSelectableFile.GetObject());

    ReleaseModulePropertyHandles();
    EXPECT_TRUE(GetModulePropertyHandle(eModuleSelectable).IsEmpty());
}

// The records ------------------------------------------------------------------------------------------

TEST_F(AgentModulesTest, ASelectableTakesItsKeysAndGetsABoxWithDepthOnEveryAxis) {
    MakeModuleFiles();
    Of(mSelectableFile).SetKeyValue(Symbol(Selectable::kExtentsMinKey), Vector3(1.0f, 1.0f, 1.0f), true);
    Of(mSelectableFile).SetKeyValue(Symbol(Selectable::kExtentsMaxKey), Vector3(0.0f, 0.0f, 3.0f), true);
    InitModulePropertyHandles();
    Ptr<Agent> agent = CreateAndSetUp(mRoom, "Crate", ClassWithParents("crate.prop", {mSelectableFile}));
    auto* selectable = agent->GetNode()->GetObjData<Selectable>(Symbol(), false);
    ASSERT_NE(selectable, nullptr);
    EXPECT_EQ(selectable->mBoundingBox.mMin, Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(selectable->mBoundingBox.mMax, Vector3(1.001f, 1.001f, 3.0f));

    // Later changes are stored as they come.
    agent->GetRuntimeProperties()->SetKeyValue(Symbol(Selectable::kExtentsMaxKey), Vector3(0.0f, 0.0f, 0.0f), true);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(selectable->mBoundingBox.mMax, Vector3(0.0f, 0.0f, 0.0f));
}

TEST_F(AgentModulesTest, GameSelectableRecordsStayInFrontOfTheOthers) {
    MakeModuleFiles();
    InitModulePropertyHandles();
    const Handle<PropertySet> classProps = ClassWithParents("crate.prop", {mSelectableFile});
    Ptr<Agent> a = CreateAndSetUp(mRoom, "A", classProps);
    Ptr<Agent> b = CreateAndSetUp(mRoom, "B", classProps);
    Ptr<Agent> c = CreateAndSetUp(mRoom, "C", classProps);
    auto record = [](const Ptr<Agent>& agent) { return agent->GetNode()->GetObjData<Selectable>(Symbol(), false); };
    auto order = [] {
        std::vector<std::string> names;
        for (Selectable* s = Selectable::AllSelectables().GetHead(); s != nullptr; s = s->mpNext)
            names.push_back(s->mpAgent->GetName().c_str());
        return names;
    };
    EXPECT_EQ(order(), (std::vector<std::string>{"C", "B", "A"}));
    c->GetRuntimeProperties()->SetKeyValue(Symbol(Selectable::kGameSelectableKey), false, true);
    PropertySet::UpdateModifiedSets();
    EXPECT_FALSE(record(c)->mbGameSelectable);
    EXPECT_EQ(order(), (std::vector<std::string>{"B", "A", "C"}));
    record(a)->SetGameSelectable(false);
    record(c)->SetGameSelectable(true);
    EXPECT_EQ(order(), (std::vector<std::string>{"C", "B", "A"}));
}

TEST_F(AgentModulesTest, ATriggerTakesItsKeysAndADeletedAgentLeavesEveryOtherTriggerSilently) {
    MakeModuleFiles();
    Of(mTriggerFile).SetKeyValue(Symbol(Trigger::kEnabledKey), true, true);
    InitModulePropertyHandles();
    Scene::AgentInfo* info = MakeRecord(mRoom, "Zone", ClassWithParents("zone.prop", {mTriggerFile}));
    SceneProps(info).SetKeyValue(Symbol(Trigger::kEnteredCallbackKey), String("OnEnter"), true);
    SceneProps(info).SetKeyValue(Symbol(Trigger::kEnabledKey), false, true);
    Ptr<Agent> zone = CreateAgentFor(mRoom, info);
    Agent::SetupPendingAgents();
    Ptr<Agent> other = CreateAndSetUp(mRoom, "Other", ClassWithParents("zone2.prop", {mTriggerFile}));

    Trigger* trigger = zone->GetNode()->GetObjData<Trigger>(Symbol(), false);
    Trigger* otherTrigger = other->GetNode()->GetObjData<Trigger>(Symbol(), false);
    ASSERT_NE(trigger, nullptr);
    ASSERT_NE(otherTrigger, nullptr);
    EXPECT_EQ(trigger->mEnteredCallback, "OnEnter");
    EXPECT_FALSE(trigger->mbEnabled);
    EXPECT_TRUE(otherTrigger->mbEnabled);

    // Each stands inside the other; deleting one takes it out of the other's list.
    Selectable* zoneRecord = zone->GetNode()->GetObjData<Selectable>(Symbol(), false);
    Selectable* otherRecord = other->GetNode()->GetObjData<Selectable>(Symbol(), false);
    trigger->mInside.push_back(otherRecord);
    otherTrigger->mInside.push_back(zoneRecord);
    Agent::DeleteAgent(zone);
    EXPECT_TRUE(otherTrigger->mInside.empty());
    EXPECT_EQ(Trigger::AllTriggers().GetCount(), 1);

    otherTrigger->mInside.push_back(otherRecord);
    Trigger::ClearAllInside();
    EXPECT_TRUE(otherTrigger->mInside.empty());
}

TEST_F(AgentModulesTest, RecordDescriptionsListTheirStoredMembers) {
    auto members = [](MetaClassDescription* d) {
        std::vector<std::string> names;
        for (MetaMemberDescription* m = d->mpFirstMember; m != nullptr; m = m->mpNextMember)
            names.push_back(m->mpName);
        return names;
    };
    EXPECT_EQ(members(GetMetaClassDescription<Selectable>()),
              (std::vector<std::string>{"mbGameSelectable", "mSelectionOrder", "mBoundingBox"}));
    EXPECT_EQ(members(GetMetaClassDescription<Trigger>()),
              (std::vector<std::string>{"mEnteredCallback", "mExitedCallback", "mTargetName", "mbEnabled"}));
    EXPECT_EQ(members(GetMetaClassDescription<BoundingBox>()), (std::vector<std::string>{"mMin", "mMax"}));

    // Made and copied through their descriptions: a copy has the members and a list place of its own.
    MetaClassDescription* d = GetMetaClassDescription<Selectable>();
    auto* made = static_cast<Selectable*>(d->New());
    ASSERT_NE(made, nullptr);
    made->mSelectionOrder = 7;
    auto* copy = static_cast<Selectable*>(d->New());
    d->Destroy(copy);
    d->CopyConstruct(copy, made);
    EXPECT_EQ(copy->mSelectionOrder, 7);
    EXPECT_EQ(Selectable::AllSelectables().GetCount(), 2);
    d->Delete(made);
    d->Delete(copy);
    EXPECT_TRUE(Selectable::AllSelectables().IsEmpty());
}
