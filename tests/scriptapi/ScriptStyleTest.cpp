// The style and actor family: the game's actor-to-agent map, the style idle switches and the
// idle of a style guide's mood group.
#include "SceneScriptFixture.h"

#include "animation/Animation.h"
#include "chore/AnimOrChore.h"
#include "chore/Chore.h"
#include "chore/Style.h"
#include "chore/StyleGuide.h"
#include "language/ActorAgentMapper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ScriptStyleTest : public SceneScriptFixture {
protected:
    ScriptStyleTest() {
        Style::IdleUsePersistentBehavior = false;
        Style::IdleManualControl = false;
        ObjCacheMgr* cache = ObjCacheMgr::Get();
        cache->AddCachedObject<Chore>("wave.chore", static_cast<Chore*>(GetMetaClassDescription<Chore>()->New()));
        cache->AddCachedObject<Animation>("sway.anm",
                                          static_cast<Animation*>(GetMetaClassDescription<Animation>()->New()));
        auto* guide = static_cast<StyleGuide*>(GetMetaClassDescription<StyleGuide>()->New());
        ActingPaletteClass* happy = guide->mPaletteClasses.AddNewElement();
        happy->mName = "Happy";
        happy->mAlternateNames.AppendElement("Glad");
        for (const char* name : {"Idle", "Wave"}) {
            ActingPaletteGroup* group = happy->mPaletteGroups.AddNewElement();
            group->mName = name;
            group->mUID = happy->mPaletteGroups.GetSize();
        }
        happy->mDefaultPaletteGroupID = 2;
        mGuide = cache->AddCachedObject<StyleGuide>("tom.style", guide);
        mpConsole->Clear();
    }
    ~ScriptStyleTest() override {
        Style::IdleUsePersistentBehavior = false;
        Style::IdleManualControl = false;
    }

    const AnimOrChore& IdleOf(int group) { return mGuide.GetObject()->mPaletteClasses[0].mPaletteGroups[group].mIdle; }
    void AddCast() {
        auto* map = static_cast<ActorAgentMapper*>(GetMetaClassDescription<ActorAgentMapper>()->New());
        map->mActorAgentMap.SetKeyValue(Symbol("bob"), String("bob_agent"), true);
        map->mActionActors.insert("bob");
        ObjCacheMgr::Get()->AddCachedObject<ActorAgentMapper>("cast.aam", map);
        Prefs().SetKeyValue(Symbol(ActorAgentMapper::kGameMapPrefKey), String("cast.aam"), true);
    }

    Handle<StyleGuide> mGuide;
};

TEST_F(ScriptStyleTest, ActorsBecomeAgentsThroughTheGameMap) {
    AddCast();
    ExpectCases({
        {"return ActorToAgent('BOB')", {"\"bob_agent\""}, {}},
        {"return ActorToAgent('zed')", {"\"\""}, {{2, "", " warning: unable to find agent for actor: zed"}}},
        {"return ActorToAgent()", {"\"\""}, {{2, "", " warning: unable to find agent for actor: "}}},
        {"return AgentToActor('Tom', 3)", {"\"Tom\"", "3"}, {}},
    });
    EXPECT_TRUE(ActorAgentMapper::GameIsActionActor("BOB"));
    EXPECT_TRUE(ActorAgentMapper::GameIsActor("Bob"));
    EXPECT_FALSE(ActorAgentMapper::GameIsActor("zed"));
}

TEST_F(ScriptStyleTest, AMapThatCannotBeOpenedGivesTheEmptyName) {
    ExpectCases({{"return ActorToAgent('bob')",
                  {"\"\""},
                  {{0, "", "warning: actor agent map not specified in prefs"},
                   {0, "", "warning: unable to open actor agent map: "}}}});
    Prefs().SetKeyValue(Symbol(ActorAgentMapper::kGameMapPrefKey), String("missing.aam"), true);
    ExpectCases(
        {{"return ActorToAgent('bob')", {"\"\""}, {{0, "", "warning: unable to open actor agent map: missing.aam"}}}});
}

TEST_F(ScriptStyleTest, TheIdleSwitchesTurnOnButOnlyManualControlTurnsOff) {
    ExpectCases({{"return StyleIdleSetManualControl(false, 1)", {}, {}}});
    EXPECT_FALSE(Style::IdleUsePersistentBehavior);
    ExpectCases({{"return StyleIdleUsePersistentBehavior(false)", {}, {}}});
    EXPECT_TRUE(Style::IdleUsePersistentBehavior);
    ExpectCases({{"StyleIdleSetManualControl(true) StyleIdleSetManualControl(false)", {}, {}}});
    EXPECT_FALSE(Style::IdleManualControl);
    EXPECT_TRUE(Style::IdleUsePersistentBehavior);
    Style::IdleUsePersistentBehavior = false;
    ExpectCases({{"StyleIdleSetManualControl('yes')", {}, {}}});
    EXPECT_TRUE(Style::IdleManualControl);
    EXPECT_TRUE(Style::IdleUsePersistentBehavior);
}

TEST_F(ScriptStyleTest, AMoodGroupGetsAnAnimationOrAChore) {
    ExpectCases({
        {"return StyleGuideSetMoodGroupIdle('tom', 'Happy', 'wAVE', 'wave.chore')", {"true"}, {}},
        // An alternate name of the class, and the default group for an empty group name.
        {"return StyleGuideSetMoodGroupIdle('tom.style', 'glad', '', 'sway.anm')", {"true"}, {}},
    });
    EXPECT_EQ(std::string(IdleOf(1).mhChore.GetObjectName().c_str()), "");
    EXPECT_EQ(std::string(IdleOf(1).mhAnim.GetObjectName().c_str()), "sway.anm");
    EXPECT_TRUE(IdleOf(0).IsEmpty());
    ExpectCases({{"return StyleGuideSetMoodGroupIdle('tom', 'Happy', 'Idle', 'wave.chore')", {"true"}, {}}});
    EXPECT_EQ(std::string(IdleOf(0).mhChore.GetObjectName().c_str()), "wave.chore");
}

TEST_F(ScriptStyleTest, AMoodGroupThatCannotBeSetWritesTheWarning) {
    const ConsoleLine warning{0, "", "Warning, error in StyleGuideSetMoodIdle"};
    const std::vector<std::string> snippets = {
        "return StyleGuideSetMoodGroupIdle('nobody', 'Happy', 'Idle', 'wave.chore')",
        "return StyleGuideSetMoodGroupIdle('tom', 'Sad', 'Idle', 'wave.chore')",
        "return StyleGuideSetMoodGroupIdle('tom', 'Happy', 'Jump', 'wave.chore')",
        "return StyleGuideSetMoodGroupIdle('tom', 'Happy', 'Idle', 'wall.d3dtx')",
        "return StyleGuideSetMoodGroupIdle('tom', 'Happy', 'Idle', 'gone.chore')",
        "return StyleGuideSetMoodGroupIdle('tom', 'Happy', 'Idle')",
        "return StyleGuideSetMoodGroupIdle()",
    };
    for (const std::string& snippet : snippets)
        ExpectCases({{snippet, {"false"}, {warning}}});
    EXPECT_TRUE(IdleOf(0).IsEmpty());
}

} // namespace
