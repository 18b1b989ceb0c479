// The actor-to-agent map: lookups by the map's own keys, action actors, and its stored form.
#include "language/ActorAgentMapper.h"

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
}

} // namespace
