// Style guides: palette classes and groups, the override map, references kept up to date, the
// acting statuses, and the stored forms of guides and override maps.
#include "chore/StyleGuide.h"

#include "ChoreTestSupport.h"
#include "chore/StyleGuideRef.h"
#include "playback/PlaybackController.h"
#include "propertyset/PropertySet.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ActingPaletteGroup Group(const char* name, std::int32_t id) {
    ActingPaletteGroup group;
    group.mName = name;
    group.mUID = id;
    return group;
}

ActingPaletteClass Class(const char* name, std::int32_t id, std::initializer_list<const char*> alternates,
                         std::initializer_list<ActingPaletteGroup> groups, std::int32_t defaultGroup = 0) {
    ActingPaletteClass paletteClass;
    paletteClass.mName = name;
    paletteClass.mUID = id;
    for (const char* alternate : alternates)
        paletteClass.mAlternateNames.AppendElement(String(alternate));
    for (const ActingPaletteGroup& group : groups)
        paletteClass.mPaletteGroups.AppendElement(group);
    paletteClass.mDefaultPaletteGroupID = defaultGroup;
    return paletteClass;
}

class StyleGuideTest : public ChoreCacheTest {
protected:
    StyleGuideTest() {
        // As start-up registers them: idles are named by the extensions "anm" and "chore".
        GetMetaClassDescription<Animation>();
        GetMetaClassDescription<Chore>();
        GetMetaClassDescription<StyleGuide>();
        GetMetaClassDescription<StyleGuideMapper>();
    }
    ~StyleGuideTest() override {
        ActingPaletteClass::DeleteAllStatuses();
        PlaybackController::DeleteUnreferenced();
    }

    Handle<StyleGuide> CacheGuide(const char* name, std::initializer_list<ActingPaletteClass> classes) {
        auto* guide = static_cast<StyleGuide*>(MetaClassDescription_Typed<StyleGuide>::New());
        for (const ActingPaletteClass& paletteClass : classes)
            guide->mPaletteClasses.AppendElement(paletteClass);
        return mpCache->AddCachedObject<StyleGuide>(String(name), guide);
    }

    // An override map in the cache mapping each (from, to) by name.
    void CacheMapper(const char* name, std::initializer_list<std::pair<const char*, const char*>> entries) {
        auto* mapper = static_cast<StyleGuideMapper*>(MetaClassDescription_Typed<StyleGuideMapper>::New());
        for (const auto& [from, to] : entries)
            mapper->mStyleGuideMap[Handle<StyleGuide>(String(from))] = Handle<StyleGuide>(String(to));
        mpCache->AddCachedObject<StyleGuideMapper>(String(name), mapper);
    }
};

const ConsoleLine kNoMapWarning{0, "", "warning: style guide map not specified in prefs"};

} // namespace

TEST_F(StyleGuideTest, PaletteClassesAreFoundByNameBeforeAlternateNamesIgnoringCase) {
    StyleGuide guide;
    guide.mPaletteClasses.AppendElement(Class("Angry", 1, {"cross", "HAPPY"}, {}));
    guide.mPaletteClasses.AppendElement(Class("Happy", 2, {}, {}));
    guide.mPaletteClasses.AppendElement(Class("Sad", 3, {"Glum", "cross"}, {}));
    struct Case {
        const char* name;
        const char* found; // null: none
    };
    for (const Case& c : {Case{"angry", "Angry"}, Case{"happy", "Happy"}, Case{"GLUM", "Sad"}, Case{"Cross", "Angry"},
                          Case{"calm", nullptr}, Case{"", nullptr}}) {
        SCOPED_TRACE(c.name);
        ActingPaletteClass* found = guide.FindPaletteClass(String(c.name));
        if (c.found == nullptr) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->mName, c.found);
        }
    }
}

TEST_F(StyleGuideTest, GroupsMatchIgnoringCaseAndTheDefaultFallsBackToTheFirst) {
    ActingPaletteClass withDefault = Class("Mood", 1, {}, {Group("Calm", 10), Group("Tense", 20)}, 20);
    ASSERT_NE(withDefault.FindGroup(String("tENSE")), nullptr);
    EXPECT_EQ(withDefault.FindGroup(String("tENSE"))->mUID, 20);
    EXPECT_EQ(withDefault.FindGroup(String("Relaxed")), nullptr);
    ASSERT_NE(withDefault.GetDefaultGroup(), nullptr);
    EXPECT_EQ(withDefault.GetDefaultGroup()->mName, "Tense");

    ActingPaletteClass unknownDefault = Class("Mood", 1, {}, {Group("Calm", 10), Group("Tense", 20)}, 99);
    ASSERT_NE(unknownDefault.GetDefaultGroup(), nullptr);
    EXPECT_EQ(unknownDefault.GetDefaultGroup()->mName, "Calm");

    ActingPaletteClass empty = Class("Mood", 1, {}, {}, 0);
    EXPECT_EQ(empty.GetDefaultGroup(), nullptr);
    EXPECT_EQ(empty.FindGroup(String("")), nullptr);
}

TEST_F(StyleGuideTest, TheOverrideMapWarnsWithoutThePreferenceAndAnswersByName) {
    const Handle<StyleGuide> mira = CacheGuide("mira.style", {});
    CacheGuide("mira_sad.style", {});
    CacheMapper("over.sgm", {{"mira.style", "mira_sad.style"}});

    EXPECT_TRUE(StyleGuide::ApplyOverrideMap(mira, nullptr).IsEmpty());
    PropertySet prefs;
    EXPECT_TRUE(StyleGuide::ApplyOverrideMap(mira, &prefs).IsEmpty());
    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{kNoMapWarning, kNoMapWarning}));
    mConsole.Clear();

    prefs.SetKeyValue(Symbol(StyleGuide::kOverrideMapPrefKey), String("over.sgm"), true);
    EXPECT_EQ(StyleGuide::ApplyOverrideMap(mira, &prefs).GetObjectName(), "mira_sad.style");
    // A handle of its own to the same name finds the entry too; a guide without entry gets none.
    const Handle<StyleGuide> byName(String("mira.style"));
    EXPECT_EQ(StyleGuide::ApplyOverrideMap(byName, &prefs).GetObjectName(), "mira_sad.style");
    EXPECT_TRUE(StyleGuide::ApplyOverrideMap(Handle<StyleGuide>(String("bob.style")), &prefs).IsEmpty());
    EXPECT_TRUE(StyleGuide::ApplyOverrideMap(Handle<StyleGuide>(), &prefs).IsEmpty());

    // The key given as a handle, and a map that cannot be loaded.
    PropertySet byHandle;
    byHandle.SetKeyValue(Symbol(StyleGuide::kOverrideMapPrefKey), Handle<StyleGuideMapper>(String("over.sgm")), true);
    EXPECT_EQ(StyleGuide::ApplyOverrideMap(mira, &byHandle).GetObjectName(), "mira_sad.style");
    prefs.SetKeyValue(Symbol(StyleGuide::kOverrideMapPrefKey), String("missing.sgm"), true);
    EXPECT_TRUE(StyleGuide::ApplyOverrideMap(mira, &prefs).IsEmpty());
    for (const ConsoleLine& line : mConsole.Lines())
        EXPECT_NE(line, kNoMapWarning) << "the preference is there";
}

TEST_F(StyleGuideTest, AReferenceFollowsItsGuideUnlessOverridden) {
    const Handle<StyleGuide> guide = CacheGuide(
        "mira.style", {Class("Calm", 7, {}, {Group("Still", 70), Group("Sway", 71)}, 71), Class("Angry", 8, {}, {})});
    struct Case {
        const char* label;
        std::int32_t classId, groupId, index;
        bool overridden;
        std::int32_t wantClass, wantGroup, wantIndex;
    };
    for (const Case& c : {
             Case{"the class of the id moves the index", 8, 0, 0, false, 8, 0, 1},
             Case{"an unknown id takes the class at the index", 99, 0, 1, false, 8, 0, 1},
             Case{"an unknown id and index take the first", 99, 70, 5, false, 7, 70, 0},
             Case{"an unknown group becomes the default", 7, 12, 0, false, 7, 71, 0},
             Case{"an overridden reference stays", 99, 12, 5, true, 99, 12, 5},
         }) {
        SCOPED_TRACE(c.label);
        StyleGuideRef ref;
        ref.mhStyleGuide = guide;
        ref.mPaletteClassUID = c.classId;
        ref.mPaletteClassGroupUID = c.groupId;
        ref.mPaletteClassIndex = c.index;
        ref.mOverridden = c.overridden;
        ref.UpdateFromStyleGuide();
        EXPECT_EQ(ref.mPaletteClassUID, c.wantClass);
        EXPECT_EQ(ref.mPaletteClassGroupUID, c.wantGroup);
        EXPECT_EQ(ref.mPaletteClassIndex, c.wantIndex);
    }

    StyleGuideRef noClasses;
    noClasses.mhStyleGuide = CacheGuide("empty.style", {});
    noClasses.UpdateFromStyleGuide();
    EXPECT_EQ(noClasses.mPaletteClassIndex, -1);
    StyleGuideRef unloadable;
    unloadable.mhStyleGuide = Handle<StyleGuide>(String("nobody.style"));
    unloadable.mPaletteClassIndex = 4;
    unloadable.UpdateFromStyleGuide();
    EXPECT_EQ(unloadable.mPaletteClassIndex, 4);
}

TEST_F(StyleGuideTest, EndingADialogsStatusesKillsOnlyItsControllers) {
    Ptr<PlaybackController> first(new PlaybackController());
    Ptr<PlaybackController> second(new PlaybackController());
    Ptr<PlaybackController> other(new PlaybackController());
    for (PlaybackController* controller : {first.Get(), second.Get(), other.Get()})
        controller->Play();
    ActingPaletteClass::StartStatus(String("Mira"), 4, first.Get());
    ActingPaletteClass::StartStatus(String("Mira"), 5, other.Get());
    ActingPaletteClass::StartStatus(String("Bob"), 4, second.Get());
    ActingPaletteClass::StartStatus(String("Bob"), 4, nullptr);
    EXPECT_EQ(ActingPaletteClass::GetStatusCount(String("Bob")), 2);

    ActingPaletteClass::EndDialogStatuses(4);
    EXPECT_TRUE(first->TestFlags(PlaybackFlags::kKilled));
    EXPECT_TRUE(second->TestFlags(PlaybackFlags::kKilled));
    EXPECT_FALSE(other->TestFlags(PlaybackFlags::kKilled));
    EXPECT_EQ(ActingPaletteClass::GetStatusCount(String("Mira")), 1);
    EXPECT_EQ(ActingPaletteClass::GetStatusCount(String("Bob")), 0);
    EXPECT_EQ(ActingPaletteClass::GetActorCount(), 1) << "an actor without statuses leaves the table";
    EXPECT_EQ(first->GetRefCount(), 1);

    ActingPaletteClass::DeleteAllStatuses();
    EXPECT_EQ(ActingPaletteClass::GetActorCount(), 0);
    EXPECT_FALSE(other->TestFlags(PlaybackFlags::kKilled)) << "teardown leaves the controllers alone";
    EXPECT_EQ(other->GetRefCount(), 1);
}

TEST_F(StyleGuideTest, AGuideRoundTripsAndEveryTruncationFailsTheRead) {
    StyleGuide guide;
    guide.mPaletteClasses.AppendElement(Class("Calm", 7, {"easy"}, {Group("Still", 70), Group("Sway", 71)}, 71));
    guide.mPaletteClasses[0].mPaletteGroups[1].mIdle.SetByName(String("sway.anm"));
    const ObjectStreams::Written written = mStreams.Write(guide);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);

    StyleGuide back;
    ASSERT_EQ(mStreams.ReadBack(back, written).mResult, eMetaOp_Succeed);
    ASSERT_EQ(back.mPaletteClasses.GetSize(), 1);
    const ActingPaletteClass& calm = back.mPaletteClasses[0];
    EXPECT_EQ(calm.mName, "Calm");
    EXPECT_EQ(calm.mUID, 7);
    ASSERT_EQ(calm.mAlternateNames.GetSize(), 1);
    EXPECT_EQ(calm.mAlternateNames[0], "easy");
    ASSERT_EQ(calm.mPaletteGroups.GetSize(), 2);
    EXPECT_EQ(calm.mPaletteGroups[1].mName, "Sway");
    EXPECT_EQ(calm.mPaletteGroups[1].mUID, 71);
    EXPECT_EQ(calm.mPaletteGroups[1].mIdle.GetName(), "sway.anm");
    EXPECT_EQ(calm.mDefaultPaletteGroupID, 71);

    const std::string& body = written.mFile.mBody;
    for (std::size_t length = 0; length < body.size(); ++length) {
        SCOPED_TRACE(length);
        mConsole.Clear();
        StyleGuide cut;
        const ObjectStreams::Read read = mStreams.ReadInto(cut, body.substr(0, length), written.mFile.mClasses);
        EXPECT_EQ(read.mResult, eMetaOp_Fail);
        EXPECT_FALSE(mConsole.Lines().empty());
    }
}

TEST_F(StyleGuideTest, AClassCountPastTheDataFailsTheRead) {
    StyleGuide guide;
    guide.mPaletteClasses.AppendElement(Class("Calm", 7, {}, {}));
    const ObjectStreams::Written written = mStreams.Write(guide);
    std::string body = written.mFile.mBody;
    // The class count follows the member's size block.
    ASSERT_EQ(body.substr(4, 4), LE32(1));
    body.replace(4, 4, LE32(0x7FFFFFFF));
    StyleGuide back;
    const ObjectStreams::Read read = mStreams.ReadInto(back, body, written.mFile.mClasses);
    EXPECT_EQ(read.mResult, eMetaOp_Fail);
    EXPECT_LE(back.mPaletteClasses.GetSize(), 1) << "no more than the data holds";
    EXPECT_EQ(mConsole.LinesOn("FileSystem").size(), 1u) << testing::PrintToString(mConsole.Lines());
}

TEST_F(StyleGuideTest, TheOverrideFileIsTheMapByNameAndTheLastValueOfAKeyWins) {
    EXPECT_EQ(MetaClassDescription::FindByExtension("sgm"), GetMetaClassDescription<StyleGuideMapper>());
    MetaClassDescription* map = GetMetaClassDescription<StyleGuideMap>();
    EXPECT_STREQ(map->mpTypeInfoName, "class Map<class Handle<class StyleGuide>,class Handle<class StyleGuide>,struct "
                                      "std::less<class Handle<class StyleGuide> > >");
    EXPECT_EQ(MemberNames(GetMetaClassDescription<StyleGuideMapper>()), std::vector<std::string>{"mStyleGuideMap"});

    StyleGuideMapper mapper;
    mapper.mStyleGuideMap[Handle<StyleGuide>(String("b.style"))] = Handle<StyleGuide>(String("b2.style"));
    mapper.mStyleGuideMap[Handle<StyleGuide>(String("a.style"))] = Handle<StyleGuide>(String("a2.style"));
    const ObjectStreams::Written written = mStreams.Write(mapper);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    const std::string entries = Text("a.style") + Text("a2.style") + Text("b.style") + Text("b2.style");
    EXPECT_NE(written.mFile.mBody.find(LE32(2) + entries), std::string::npos) << "count, then key and value by name";

    // Two entries for one key: the last value read stays.
    std::string body = written.mFile.mBody;
    body.replace(body.find(Text("b.style")), Text("b.style").size(), Text("a.style"));
    StyleGuideMapper back;
    ASSERT_EQ(mStreams.ReadInto(back, body, written.mFile.mClasses).mResult, eMetaOp_Succeed);
    ASSERT_EQ(back.mStyleGuideMap.size(), 1u);
    EXPECT_EQ(back.mStyleGuideMap.begin()->second.GetObjectName(), "b2.style");
    EXPECT_EQ(back.mStyleGuideMap.GetElementName(0), "a.style");

    // Setting no value leaves the key with an empty replacement.
    const Handle<StyleGuide> key(String("a.style"));
    static_cast<ContainerInterface&>(back.mStyleGuideMap).SetElement(0, &key, nullptr, nullptr);
    ASSERT_EQ(back.mStyleGuideMap.size(), 1u);
    EXPECT_TRUE(back.mStyleGuideMap.begin()->second.IsEmpty());
}

TEST_F(StyleGuideTest, DamagedFilesLoadAsNothingWithAConsoleLine) {
    StyleGuide guide;
    guide.mPaletteClasses.AppendElement(Class("Calm", 7, {}, {Group("Still", 70)}, 70));
    const ObjectStreams::Written guideFile = mStreams.Write(guide);
    StyleGuideMapper mapper;
    mapper.mStyleGuideMap[Handle<StyleGuide>(String("mira.style"))] = Handle<StyleGuide>(String("calm.style"));
    const ObjectStreams::Written mapFile = mStreams.Write(mapper);
    ASSERT_EQ(guideFile.mResult, eMetaOp_Succeed);
    ASSERT_EQ(mapFile.mResult, eMetaOp_Succeed);
    const std::string& guideBody = guideFile.mFile.mBody;
    const std::string& mapBody = mapFile.mFile.mBody;
    mStreams.mFiles.mFiles["calm.style"] =
        StreamFile(guideFile.mFile.mClasses, guideBody.substr(0, guideBody.size() - 3));
    mStreams.mFiles.mFiles["over.sgm"] = StreamFile(mapFile.mFile.mClasses, mapBody.substr(0, mapBody.size() - 3));

    StyleGuideRef ref;
    ref.mhStyleGuide = Handle<StyleGuide>(String("calm.style"));
    ref.mPaletteClassIndex = 5;
    ref.UpdateFromStyleGuide();
    EXPECT_EQ(ref.mPaletteClassIndex, 5) << "a guide that cannot be read changes nothing";
    EXPECT_EQ(ref.mhStyleGuide.GetObject(), nullptr);
    EXPECT_FALSE(mConsole.LinesOn("FileSystem").empty()) << testing::PrintToString(mConsole.Lines());

    mConsole.Clear();
    PropertySet prefs;
    prefs.SetKeyValue(Symbol(StyleGuide::kOverrideMapPrefKey), String("over.sgm"), true);
    EXPECT_TRUE(StyleGuide::ApplyOverrideMap(Handle<StyleGuide>(String("mira.style")), &prefs).IsEmpty());
    EXPECT_FALSE(mConsole.LinesOn("FileSystem").empty()) << testing::PrintToString(mConsole.Lines());
}
