// The resource family called from scripts: names to engine objects, new resource files and
// cached objects, reverting, saving, deleting, pinning and the cache's manifest, all held to the
// folders scripts may use.
#include "ScriptStorageFixture.h"

#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "propertyset/PropertySet.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Agent.h"
#include "scene/SceneHooks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A property set written to the data folder as "Hero.prop" (an int key "Health" of 5), and the
// agent "Tom", an engine object that is no resource.
class ScriptResourceTest : public ScriptStorageFixture {
protected:
    ScriptResourceTest() {
        RegisterSceneTypes();
        WriteSet("data/Hero.prop", 5);
        mTom = Agent::CreateAgent("Tom", nullptr);
        FileSysBase::Get()->UpdateNameIndex();
        mpConsole->Clear();
    }
    ~ScriptResourceTest() override {
        ScriptManager::Shutdown();
        Ptr<Agent> doomed = mTom;
        mTom = nullptr;
        Agent::DeleteAgent(doomed);
    }

    void WriteSet(const std::string& name, int health) {
        PropertySet set;
        set.SetKeyValue(Symbol("Health"), health, true);
        MetaStream stream;
        ASSERT_TRUE(stream.Open(String(Disk(name)), MetaStream::eModeWrite));
        ASSERT_NE(Meta::PerformSerialize(&set, GetMetaClassDescription<PropertySet>(), nullptr, stream), eMetaOp_Fail);
        ASSERT_TRUE(stream.Close());
    }

    static ConsoleLine Plain(const std::string& text) { return {0, "", text}; }

    Ptr<Agent> mTom;
};

TEST_F(ScriptResourceTest, LoadGivesTheResourceObjectOrNilWithTheCallersLocation) {
    ExpectCalls({
        {"return Load('missing.prop')", {"nil"}, {Plain("test:1: Failed to load \"missing.prop\"")}},
        // The record is marked failed: the second try fails at once, the same way.
        {"\nreturn Load('missing.prop')", {"nil"}, {Plain("test:2: Failed to load \"missing.prop\"")}},
        {"return PreLoad('missing.prop')", {"nil"}, {Plain("test:1: Failed to preload \"missing.prop\"")}},
        {"local h = Load('hero.PROP') return TypeName(h), rawequal(Load(h), h), ResourceGetName(h)",
         {"\"Handle<PropertySet>\"", "true", "\"hero.prop\""},
         {}},
        {"local h = PreLoad('Hero.prop') return rawequal(h, Load('hero.prop')), h.Health", {"true", "5"}, {}},
        // A table without a script object comes back as it was given.
        {"local t = {} return rawequal(Load(t), t), ResourceGetName(t)",
         {"true", "\"\""},
         {Error("test:1: Parameter at index 1 is not a valid Z4 object! (no script object)"),
          Error("test:1: Parameter at index 1 is not a valid Z4 object! (no script object)")}},
        // A number is a name too.
        {"return Load(7), Load(), Load(true)", {"nil", "nil", "nil"}, {Plain("test:1: Failed to load \"7\"")}},
        {"return Load('..\\\\..\\\\x.prop')",
         {"nil"},
         {Error("test:1: Load: \"..\\..\\x.prop\": the path must be relative, without a drive or \"..\"")}},
    });
    // A refused name makes no cache record.
    EXPECT_FALSE(ObjCacheMgr::Get()->ExistObject(String("..\\..\\x.prop")));
}

TEST_F(ScriptResourceTest, ResourceExistsAsksTheCacheOnlyNeverTheDisk) {
    ExpectCalls({
        {"return ResourceExists('x.prop'), ResourceExists('hero.prop')", {"false", "false"}, {}},
        {"return Create('x.prop', false, true), ResourceExists('x.prop'), ResourceExists('X.PROP')",
         {"true", "true", "true"},
         {}},
        {"Load('hero.prop') return ResourceExists('hero.prop'), ResourceExists(Load('x.prop')), ResourceExists(5)",
         {"true", "true", "false"},
         {}},
    });
    EXPECT_FALSE(Exists("user/x.prop"));
    EXPECT_FALSE(Exists("data/x.prop"));
}

TEST_F(ScriptResourceTest, CreateMakesTheMissingFoldersAndTheFileOnce) {
    EXPECT_EQ(Returns("return Create('Folder/Sub/New.prop')"), Values{"true"});
    EXPECT_EQ(mpConsole->Lines(),
              (std::vector<ConsoleLine>{{0, "FileSystem", "Created: \"" + UserPath() + "Folder/Sub/New.prop\""}}));
    EXPECT_TRUE(Exists("user/Folder/Sub/New.prop"));
    FileSysBase::Get()->UpdateNameIndex();
    ExpectCalls({
        {"return Create('Folder/Sub/New.prop')", {"false"}, {Error("File \"Folder\\Sub\\New.prop\" already exists!")}},
        // A bare name is completed with the folder it lands in.
        {"return Create('Top.prop', true)", {"true"}, {{0, "FileSystem", "Created: \"" + UserPath() + "Top.prop\""}}},
        {"return Create('top.prop')", {"false"}, {Error("File \"" + UserPath() + "top.prop\" already exists!")}},
        // The file made reads back as a set.
        {"return TypeName(Load('top.prop'))", {"\"Handle<PropertySet>\""}, {}},
        {"return Create('none.unknownext'), Create(''), Create()", {"false", "false", "false"}, {}},
    });
}

TEST_F(ScriptResourceTest, CreateKeepsNewFilesInTheUserFolder) {
    ExpectCalls({
        {"return Create('..\\\\..\\\\x.prop')",
         {"false"},
         {Error("test:1: Create: \"..\\..\\x.prop\": the path must be relative, without a drive or \"..\"")}},
        {"return Create('/tmp/x.prop', false, true)",
         {"false"},
         {Error("test:1: Create: \"\\tmp\\x.prop\": the path must be relative, without a drive or \"..\"")}},
        {"return Create('a*.prop')",
         {"false"},
         {Error("test:1: Create: \"a*.prop\": a new file's name cannot hold '*' or '?'")}},
        // Without the user flag a new file still goes to the user folder, not the game's.
        {"return Create('Maps/Level.prop')",
         {"true"},
         {{0, "FileSystem", "Created: \"" + UserPath() + "Maps/Level.prop\""}}},
    });
    EXPECT_TRUE(Exists("user/Maps/Level.prop"));
    EXPECT_FALSE(Exists("data/Maps"));
    // Folders are found ignoring case, as every name is.
    ExpectCalls({
        {"return Create('MAPS/Other.prop')",
         {"true"},
         {{0, "FileSystem", "Created: \"" + UserPath() + "Maps/Other.prop\""}}},
    });
}

TEST_F(ScriptResourceTest, RevertAnswersWhetherTheObjectCanBeHadAfterTheReload) {
    ExpectCalls({
        {"h = Load('hero.prop') h.Health = 9 return Revert(h), h.Health", {"true", "5"}, {}},
        {"return Revert('hero.prop', 'other.prop')",
         {"false"},
         {Plain("MetaStream::Open: Unable to open \"other.prop\"."), {1, "Cache", "Failed to load: hero.prop"}}},
        {"return Revert(), Revert('nothing')", {"false", "false"}, {}},
    });
}

TEST_F(ScriptResourceTest, SaveWritesOnlyFilesOfTheUserFolder) {
    WriteSet("user/Mine.prop", 1);
    FileSysBase::Get()->UpdateNameIndex();
    ExpectCalls({
        {"local m = Load('mine.prop') m.Health = 3 return Save(m)", {"true"}, {}},
        {"return Save('hero.prop')",
         {"false"},
         {Error("test:1: Save: \"hero.prop\": only files of the user folder can be written")}},
        {"return Save(7), Save()", {"false", "false"}, {Plain("Save - can't find 7"), Plain("Save - can't find ")}},
    });
    EXPECT_EQ(Returns("UnloadAll() return Load('mine.prop').Health"), Values{"3"});
}

TEST_F(ScriptResourceTest, ResourceDeleteAnswersFalseOnlyForAFileThatStays) {
    WriteSet("user/Mine.prop", 1);
    FileSysBase::Get()->UpdateNameIndex();
    ExpectCalls({
        {"local m = Load('mine.prop') return ResourceDelete(m), ResourceExists('mine.prop'), ResourceGetName(m)",
         {"true", "false", "\"\""},
         {}},
        // Only cached: nothing on disk to delete.
        {"Create('c.prop', false, true) return ResourceDelete('c.prop'), ResourceExists('c.prop')",
         {"true", "false"},
         {}},
        {"return ResourceDelete('hero.prop')",
         {"false"},
         {Error("test:1: ResourceDelete: \"hero.prop\": only files of the user folder can be changed")}},
        {"return ResourceDelete(), ResourceDelete({})",
         {"false", "false"},
         {Error("test:1: Parameter at index 1 is not a valid Z4 object! (no script object)")}},
    });
    EXPECT_FALSE(Exists("user/Mine.prop"));
    EXPECT_TRUE(Exists("data/Hero.prop"));
}

TEST_F(ScriptResourceTest, EngineObjectsThatAreNoResourceAreATypeMismatch) {
    ExpectCalls({
        {"local tom = AgentFind('Tom') Unload(tom) return ResourceGetName(tom), Revert(tom), ResourceDelete(tom)",
         {"\"\"", "false", "false"},
         {Error("test:1: ScriptObject is not of requested type."),
          Error("test:1: ScriptObject is not of requested type."),
          Error("test:1: ScriptObject is not of requested type.")}},
    });
}

TEST_F(ScriptResourceTest, PinnedResourcesStayThroughUnloadAll) {
    EXPECT_EQ(Returns("local h = Load('hero.prop') h.Health = 8 ResourceSetNonPurgable(h, true) UnloadAll() "
                      "return Load('hero.prop').Health"),
              Values{"8"});
    EXPECT_EQ(Returns("ResourceSetNonPurgable('hero.prop', false) Unload('hero.prop') "
                      "return Load('hero.prop').Health"),
              Values{"5"});
}

TEST_F(ScriptResourceTest, TheManifestListsTheCacheAndPreloadsItBack) {
    EXPECT_EQ(Returns("Load('hero.prop') ResourceSaveManifest('Lists/start.manifest')"), Values{});
    EXPECT_TRUE(Exists("user/Lists/start.manifest"));
    EXPECT_FALSE(Exists("data/Lists"));
    // A fresh state holds no table of the set, so the cache lets it go.
    ScriptManager::Shutdown();
    Init();
    mpApplication->mpObjCache->FlushCache();
    EXPECT_FALSE(mpApplication->mpObjCache->ExistObject(String("hero.prop")));
    FileSysBase::Get()->UpdateNameIndex();
    mpConsole->Clear();
    EXPECT_EQ(Returns("ResourceLoadManifest('start.manifest') return ResourceExists('hero.prop')"), Values{"true"});
    HandleObjectInfo* hero = mpApplication->mpObjCache->FindCachedObject(String("hero.prop"));
    ASSERT_NE(hero, nullptr);
    EXPECT_NE(hero->GetObject(), nullptr);
    ExpectCalls({
        {"ResourceLoadManifest('none.manifest') ResourceLoadManifest('') return 1",
         {"1"},
         {Plain("MetaStream::Open: Unable to open \"none.manifest\".")}},
        {"ResourceSaveManifest('../up.manifest')",
         {},
         {Error("test:1: ResourceSaveManifest: \"../up.manifest\": the path must be relative, without a drive or "
                "\"..\"")}},
    });
}

TEST_F(ScriptResourceTest, AManifestThatIsNoStreamPreloadsNothing) {
    mFolder.WriteFile("user/bad.manifest", std::string("\x01\x02\x03", 3));
    mFolder.WriteFile("user/empty.manifest", "");
    FileSysBase::Get()->UpdateNameIndex();
    EXPECT_EQ(Returns("ResourceLoadManifest('bad.manifest') ResourceLoadManifest('empty.manifest') "
                      "return ResourceExists('hero.prop')"),
              Values{"false"});
}

TEST_F(ScriptResourceTest, TheNoEffectFunctionsKeepTheirStackShapes) {
    ExpectCalls({
        {"return ResourcePurgeUnreferencedObjects(1, 2)", {"1", "2"}, {}},
        {"return ResourcePurge('x', true), ResourcePurgeToCeiling(5), UnloadAll(3)", {"nil", "nil"}, {}},
        {"ResourceSetLoadingCall('Progress()') return 1", {"1"}, {}},
    });
    EXPECT_EQ(ObjCacheMgr::GetLoadingCall(), "Progress()");
    ObjCacheMgr::ClearLoadingCall();
}

TEST_F(ScriptResourceTest, SavePrefsReturnsItsArgumentsThenWhetherItSaved) {
    const std::vector<std::string> returns = Returns("return SavePrefs('a')");
    ASSERT_EQ(returns.size(), 2u);
    EXPECT_EQ(returns[0], "\"a\"");
}

} // namespace
