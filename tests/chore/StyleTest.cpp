// The style and lip-sync records agents get from their modules, and the style's values.
#include "chore/Style.h"
#include "animation/AnimationHooks.h"
#include "animation/AnimationValueInterfaceBase.h"
#include "chore/ChoreHooks.h"
#include "playback/PlaybackController.h"
#include "scene/Agent.h"
#include "scene/SceneHooks.h"
#include "testsupport/PropertySetTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class NamedValue : public AnimationValueInterfaceBase {
public:
    explicit NamedValue(const char* name) { mName = Symbol(name); }
    MetaClassDescription* GetValueType() override { return ::GetMetaClassDescription<float>(); }
    void ComputeValue(void* /*result*/, float /*time*/, float /*weight*/) override {}
};

class StyleTest : public PropertySetTest {
protected:
    ~StyleTest() override {
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> pointer(agent);
            Agent::DeleteAgent(pointer);
        }
        PropertySet::UpdateModifiedSets();
        PlaybackController::DeleteUnreferenced();
    }

    // An agent whose runtime set inherits the given module files.
    Ptr<Agent> MakeAgent(const char* name, const std::vector<Handle<PropertySet>>& modules) {
        Ptr<Agent> agent = Agent::CreateAgent(String(name), nullptr);
        Handle<PropertySet> props = MakeSet(std::string(name) + ".prop");
        for (const Handle<PropertySet>& module : modules)
            Of(props).AddParent(module, false);
        agent->SetRuntimeProperties(props);
        return agent;
    }
};

} // namespace

TEST_F(StyleTest, OnlyAgentsWithTheModuleGetTheirRecordAndOnlyOnce) {
    const Handle<PropertySet> style = MakeSet("module_style.prop");
    const Handle<PropertySet> lipSync = MakeSet("module_lipsync.prop");
    Ptr<Agent> actor = MakeAgent("actor", {style, lipSync});
    Ptr<Agent> prop = MakeAgent("crate", {});

    for (Ptr<Agent>* agent : {&actor, &prop}) {
        Style::SetupAgent(*agent, style);
        LipSync::SetupAgent(*agent, lipSync);
    }
    Style* first = Style::FindOnAgent(actor.Get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetAgent(), actor.Get());
    ASSERT_NE(LipSync::FindOnAgent(actor.Get()), nullptr);
    EXPECT_EQ(LipSync::FindOnAgent(actor.Get())->GetAgent(), actor.Get());
    EXPECT_EQ(Style::FindOnAgent(prop.Get()), nullptr);
    EXPECT_EQ(LipSync::FindOnAgent(prop.Get()), nullptr);

    // Set-up again keeps the record it made.
    Style::SetupAgent(actor, style);
    EXPECT_EQ(Style::FindOnAgent(actor.Get()), first);
    EXPECT_EQ(actor->GetNode()->GetObjDataCount(), 2);
}

TEST_F(StyleTest, ValuesAreHeldPerControllerUntilThatControllerLetsGo) {
    const Handle<PropertySet> module = MakeSet("module_style.prop");
    Ptr<Agent> actor = MakeAgent("actor", {module});
    Style::SetupAgent(actor, module);
    Style* style = Style::FindOnAgent(actor.Get());
    ASSERT_NE(style, nullptr);

    Ptr<PlaybackController> mood(new PlaybackController());
    Ptr<PlaybackController> talk(new PlaybackController());
    Ptr<PlaybackController> none;
    NamedValue brow("brow"), mouth("mouth");
    EXPECT_TRUE(style->AddAnimatedValue(mood, &brow));
    EXPECT_TRUE(style->AddAnimatedValue(talk, &mouth));
    EXPECT_TRUE(style->AddAnimatedValue(talk, &brow));
    EXPECT_FALSE(style->AddAnimatedValue(mood, &brow)) << "the same value twice under one controller";
    EXPECT_FALSE(style->AddAnimatedValue(none, &brow));
    EXPECT_FALSE(style->AddAnimatedValue(mood, nullptr));
    EXPECT_EQ(style->GetAnimatedValueCount(), 3);
    EXPECT_EQ(talk->GetRefCount(), 3) << "the test's and one per value held";

    style->RemoveAnimatedValues(talk.Get());
    ASSERT_EQ(style->GetAnimatedValueCount(), 1);
    EXPECT_EQ(style->GetAnimatedValue(0).mpController.Get(), mood.Get());
    EXPECT_EQ(style->FindAnimatedValue(Symbol("brow")), &brow);
    EXPECT_EQ(style->FindAnimatedValue(Symbol("mouth")), nullptr);
    EXPECT_EQ(talk->GetRefCount(), 1);
}

TEST_F(StyleTest, TheChoreHooksAttachTheRecordsAndGiveTheAnimationManagerTheStyle) {
    const SceneHooks savedScene = GetSceneHooks();
    const AnimationHooks savedAnimation = GetAnimationHooks();
    InstallChoreHooks();
    const Handle<PropertySet> module = MakeSet("module_style.prop");
    Ptr<Agent> actor = MakeAgent("actor", {module});
    GetSceneHooks().mpAttachStyle(actor, module);
    Style* style = Style::FindOnAgent(actor.Get());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(GetAnimationHooks().mpFindStyle(actor.Get()), style);

    // The manager's route reaches the same values.
    Ptr<PlaybackController> controller(new PlaybackController());
    NamedValue brow("brow");
    AnimatedValueTarget* target = GetAnimationHooks().mpFindStyle(actor.Get());
    EXPECT_TRUE(target->AddAnimatedValue(controller, &brow, AnimatedValueTarget::eRouteStyle));
    EXPECT_EQ(style->FindAnimatedValue(Symbol("brow")), &brow);
    target->RemoveAnimatedValues(controller.Get());
    EXPECT_EQ(style->GetAnimatedValueCount(), 0);
    SetSceneHooks(savedScene);
    SetAnimationHooks(savedAnimation);
}
