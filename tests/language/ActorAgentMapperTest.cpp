// The actor-to-agent map: lookups by the map's own keys, action actors, and its stored form.
#include "language/ActorAgentMapper.h"

#include "meta/Meta.h"
#include "propertyset/MainPrefs.h"
#include "propertyset/PropertySet.h"
#include "testsupport/ObjectCacheTest.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ActorAgentMapperTest : public ObjectCacheTest {
protected:
    ActorAgentMapperTest() {
        GetMetaClassDescription<ActorAgentMapper>();
        mMap.mActorAgentMap.SetKeyValue(Symbol("bob"), String("bob_agent"), true);
        mMap.mActionActors.insert("Bob");
    }

    ActorAgentMapper mMap;
};

TEST_F(ActorAgentMapperTest, ActorsAreFoundByTheMapsOwnKeysIgnoringCase) {
    Handle<PropertySet> base = mCache.AddCachedObject<PropertySet>("base.prop", new PropertySet());
    base.GetObject()->SetKeyValue(Symbol("ann"), String("ann_agent"), true);
    mMap.mActorAgentMap.AddParent(base, false);
    const struct {
        const char* mActor;
        const char* mAgent;
        bool mbWarned;
    } cases[] = {{"BOB", "bob_agent", false}, {"ann", "", true}, {"", "", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mActor);
        mConsole.Clear();
        EXPECT_EQ(std::string(mMap.ActorToAgent(c.mActor).c_str()), c.mAgent);
        const std::vector<ConsoleLine> warned = {
            {2, "", std::string(" warning: unable to find agent for actor: ") + c.mActor}};
        EXPECT_EQ(mConsole.Lines(), c.mbWarned ? warned : std::vector<ConsoleLine>{});
    }
    EXPECT_FALSE(mMap.HasActor("ann"));
    mMap.mActorAgentMap.ClearParents();
}

TEST_F(ActorAgentMapperTest, ActionActorsIgnoreCaseAndSurviveACopy) {
    const ActorAgentMapper copy(mMap);
    const ActorAgentMapper* maps[] = {&mMap, &copy};
    for (const ActorAgentMapper* map : maps) {
        EXPECT_TRUE(map->IsActionActor("BOB"));
        EXPECT_TRUE(map->IsActionActor("bob"));
        EXPECT_FALSE(map->IsActionActor("bobby"));
    }
}

TEST_F(ActorAgentMapperTest, ACopyKeepsEveryActorOfTheSourceAndItsParents) {
    Handle<PropertySet> base = mCache.AddCachedObject<PropertySet>("base.prop", new PropertySet());
    base.GetObject()->SetKeyValue(Symbol("ann"), String("ann_agent"), true);
    mMap.mActorAgentMap.SetKeyValue(Symbol("cat"), String("cat_agent"), true);
    mMap.mActorAgentMap.AddParent(base, false);
    ActorAgentMapper copy(mMap);
    ActorAgentMapper assigned;
    assigned.mActorAgentMap.SetKeyValue(Symbol("old"), String("old_agent"), true);
    assigned = mMap;
    for (ActorAgentMapper* map : {&copy, &assigned}) {
        EXPECT_EQ(std::string(map->ActorToAgent("Bob").c_str()), "bob_agent");
        EXPECT_EQ(std::string(map->ActorToAgent("cat").c_str()), "cat_agent");
        // Still only the map's own keys map an actor; the parent stays a parent.
        EXPECT_FALSE(map->HasActor("ann"));
        EXPECT_FALSE(map->HasActor("old"));
        EXPECT_TRUE(map->mActorAgentMap.IsParent(base, false));
        EXPECT_TRUE(map->mActorAgentMap.mPropertyFlags.Test(ActorAgentMapper::kEmbeddedSetFlag));
        EXPECT_TRUE(map->IsActionActor("bob"));
        map->mActorAgentMap.ClearParents();
    }
    // The copies are sets of their own.
    copy.mActorAgentMap.SetKeyValue(Symbol("bob"), String("other"), true);
    EXPECT_EQ(std::string(mMap.ActorToAgent("bob").c_str()), "bob_agent");
    mMap.mActorAgentMap.ClearParents();
}

// The game's map, named by the main preferences.
class GameActorAgentMapTest : public ActorAgentMapperTest {
protected:
    GameActorAgentMapTest() {
        mPrefs = mCache.AddCachedObject<PropertySet>("prefs.prop", new PropertySet());
        auto* cast = static_cast<ActorAgentMapper*>(GetMetaClassDescription<ActorAgentMapper>()->New());
        *cast = mMap;
        mCache.AddCachedObject<ActorAgentMapper>("cast.aam", cast);
        SetMainPrefs(&mPrefs);
    }
    ~GameActorAgentMapTest() override { SetMainPrefs(nullptr); }

    void NameMap(const char* name) {
        mPrefs.GetObject()->SetKeyValue(Symbol(ActorAgentMapper::kGameMapPrefKey), String(name), true);
        mConsole.Clear(); // the cache's note on the changed preferences
    }

    Handle<PropertySet> mPrefs;
};

TEST_F(GameActorAgentMapTest, TheGameMapAnswersByActorIgnoringCase) {
    NameMap("cast.aam");
    EXPECT_EQ(std::string(ActorAgentMapper::GameActorToAgent("BOB").c_str()), "bob_agent");
    EXPECT_TRUE(ActorAgentMapper::GameIsActionActor("BOB"));
    EXPECT_TRUE(ActorAgentMapper::GameIsActor("bOb"));
    EXPECT_EQ(mConsole.Lines(), std::vector<ConsoleLine>{});

    // An unknown actor: the empty name (not the actor's), one warning at level 2.
    EXPECT_EQ(std::string(ActorAgentMapper::GameActorToAgent("X").c_str()), "");
    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{{2, "", " warning: unable to find agent for actor: X"}}));
    mConsole.Clear();
    EXPECT_FALSE(ActorAgentMapper::GameIsActor("X"));
    EXPECT_FALSE(ActorAgentMapper::GameIsActionActor("X"));
    EXPECT_EQ(mConsole.Lines(), std::vector<ConsoleLine>{});
}

TEST_F(GameActorAgentMapTest, AMapThatCannotBeOpenedWarnsOnEveryQueryAndAnswersNothing) {
    const ConsoleLine unset{0, "", "warning: actor agent map not specified in prefs"};
    const struct {
        const char* mMapName; // null: the key is left out
        bool mbPrefsLoaded;
        std::vector<ConsoleLine> mLines;
    } cases[] = {
        {nullptr, true, {unset, {0, "", "warning: unable to open actor agent map: "}}},
        {"missing.aam", true, {{0, "", "warning: unable to open actor agent map: missing.aam"}}},
        // Without preferences the handle is empty and only the second line is written.
        {nullptr, false, {{0, "", "warning: unable to open actor agent map: "}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mMapName != nullptr ? c.mMapName : "(unset)");
        mPrefs.GetObject()->ClearKeys(false);
        if (c.mMapName != nullptr)
            NameMap(c.mMapName);
        SetMainPrefs(c.mbPrefsLoaded ? &mPrefs : nullptr);
        mConsole.Clear();
        EXPECT_EQ(std::string(ActorAgentMapper::GameActorToAgent("bob").c_str()), "");
        EXPECT_EQ(mConsole.Lines(), c.mLines);
        mConsole.Clear();
        EXPECT_FALSE(ActorAgentMapper::GameIsActor("bob"));
        EXPECT_EQ(mConsole.Lines(), c.mLines);
        mConsole.Clear();
        EXPECT_FALSE(ActorAgentMapper::GameIsActionActor("bob"));
        EXPECT_EQ(mConsole.Lines(), c.mLines);
    }
}

TEST_F(ActorAgentMapperTest, AMapIsWrittenAndReadBack) {
    ObjectStreams streams;
    const ObjectStreams::Written file = streams.Write(mMap);
    ASSERT_EQ(file.mResult, eMetaOp_Succeed);
    ActorAgentMapper read;
    const ObjectStreams::Read result = streams.ReadBack(read, file);
    ASSERT_EQ(result.mResult, eMetaOp_Succeed);
    EXPECT_EQ(result.mErrorFlags, 0u);
    EXPECT_EQ(std::string(read.ActorToAgent("bob").c_str()), "bob_agent");
    EXPECT_TRUE(read.IsActionActor("BOB"));
    EXPECT_EQ(MetaClassDescription::FindByExtension("aam"), GetMetaClassDescription<ActorAgentMapper>());
    // The cache names a loaded map; that succeeds without touching it.
    String name("cast.aam");
    EXPECT_EQ(Meta::PerformOperation(&read, GetMetaClassDescription<ActorAgentMapper>(), nullptr, eMetaOpSetObjectName,
                                     &name),
              eMetaOp_Succeed);
    EXPECT_EQ(std::string(read.ActorToAgent("bob").c_str()), "bob_agent");
}

} // namespace
