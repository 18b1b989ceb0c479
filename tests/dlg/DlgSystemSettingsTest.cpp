// The dialog system settings: group definitions, which objects collect which parent sets, the
// stored form of the group maps and the parents they give nodes and children.
#include "dlg/data/DlgSystemSettings.h"

#include "DlgTestSupport.h"
#include "dlg/data/DlgConditionalCase.h"
#include "dlg/data/DlgDataHooks.h"
#include "dlg/data/DlgNodeChoices.h"
#include "dlg/data/DlgNodeExchange.h"
#include "dlg/data/DlgObjIDAndDlg.h"
#include "dlg/data/DlgObjectProps.h"
#include "resources/FileSysBase.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/MemoryDirectory.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace {

class DlgSystemSettingsTest : public testing::Test {
protected:
    DlgSystemSettingsTest() {
        RegisterDlgDataTypes();
        mFileSystem.AddDirectory(&mData, true);
    }
    ~DlgSystemSettingsTest() override {
        mpStreams.reset();
        mpCache.reset();
        HandleObjectInfo::DeleteDeadRecords();
    }

    // The parents a set lists, loaded or not.
    static std::set<std::string> ParentNames(PropertySet* set) {
        std::set<std::string> names;
        for (const Handle<PropertySet>& parent : set->GetParentList())
            names.insert(std::string(parent.GetObjectName()));
        return names;
    }
    static std::set<std::string> Names(const Set<Handle<PropertySet>>& sets) {
        std::set<std::string> names;
        for (const Handle<PropertySet>& set : sets)
            names.insert(std::string(set.GetObjectName()));
        return names;
    }
    // A map with one group per category, each naming "g<category>.prop".
    static void AddGroups(DlgObjectPropsMap& map, std::initializer_list<int> categories) {
        for (int category : categories) {
            DlgObjectPropsMap::GroupDefinition* definition = map.AddGroupDefinition();
            definition->mGroupCat = category;
            definition->mhProps.SetObject(String(("g" + std::to_string(category) + ".prop").c_str()));
        }
    }

    ConsoleRecorder mConsole;
    FileSysBase mFileSystem;
    MemoryDirectory mData{"/data/"};
    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
    // Made on first use: its files in memory take the place of the data folder's.
    ObjectStreams& Streams() {
        if (mpStreams == nullptr)
            mpStreams = std::make_unique<ObjectStreams>();
        return *mpStreams;
    }

    std::unique_ptr<ObjectStreams> mpStreams;
};

} // namespace

TEST_F(DlgSystemSettingsTest, AVersionOneDefinitionReadsWithTheCurrentCategories) {
    struct Case {
        int storedVersion;
        int storedCategory;
        int category;
    };
    const Case cases[] = {{1, 3, 1002}, {1, 1, 1000}, {1, 2, 1001}, {1, 4, 1003}, {2, 3, 3}, {2, 1002, 1002}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.storedVersion) + "/" + std::to_string(c.storedCategory));
        DlgObjectPropsMap::GroupDefinition stored;
        stored.mVer = c.storedVersion;
        stored.mGroupCat = c.storedCategory;
        const ObjectStreams::Written written = Streams().Write(stored);
        ASSERT_EQ(written.mResult, eMetaOp_Succeed);
        EXPECT_EQ(stored.mVer, c.storedVersion) << "writing changes nothing";
        DlgObjectPropsMap::GroupDefinition read;
        ASSERT_EQ(Streams().ReadBack(read, written).mResult, eMetaOp_Succeed);
        EXPECT_EQ(read.mVer, 2);
        EXPECT_EQ(read.mGroupCat, c.category);
    }
}

TEST_F(DlgSystemSettingsTest, NodesAndChildrenCollectTheGroupsOfTheirCategoriesAndType) {
    DlgObjectPropsMap map;
    AddGroups(map, {1000, 1001, 1002, 4, 104, 1});
    DlgNodeExchange exchange;
    DlgNodeChoices choices;
    DlgConditionalCase conditionalCase;
    struct Case {
        const char* name;
        bool (*collect)(const DlgObjectPropsMap&, void*, Set<Handle<PropertySet>>&);
        void* object;
        std::set<std::string> names;
    };
    const auto node = [](const DlgObjectPropsMap& m, void* o, Set<Handle<PropertySet>>& out) {
        return m.CollectNodeParentProps(*static_cast<DlgNode*>(o), out);
    };
    const auto child = [](const DlgObjectPropsMap& m, void* o, Set<Handle<PropertySet>>& out) {
        return m.CollectChildParentProps(*static_cast<DlgChild*>(o), out);
    };
    const Case cases[] = {
        {"an exchange node (type 4)", node, static_cast<DlgNode*>(&exchange), {"g1000.prop", "g1001.prop", "g4.prop"}},
        {"a choices node (type 1)", node, static_cast<DlgNode*>(&choices), {"g1000.prop", "g1001.prop", "g1.prop"}},
        {"a conditional case (type 104)",
         child,
         static_cast<DlgChild*>(&conditionalCase),
         {"g1000.prop", "g1002.prop", "g104.prop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set<Handle<PropertySet>> out;
        EXPECT_TRUE(c.collect(map, c.object, out));
        EXPECT_EQ(Names(out), c.names);
    }
    DlgObjectPropsMap empty;
    Set<Handle<PropertySet>> out;
    EXPECT_FALSE(empty.CollectNodeParentProps(exchange, out));
    EXPECT_TRUE(out.empty());
}

TEST_F(DlgSystemSettingsTest, OnlyKindsOneAndTwoHaveAMap) {
    DlgSystemSettings settings;
    EXPECT_EQ(settings.GetPropsMap(1), &settings.mPropsMapUser);
    EXPECT_EQ(settings.GetPropsMap(2), &settings.mPropsMapProduction);
    for (int kind : {0, 3, 4, -1})
        EXPECT_EQ(settings.GetPropsMap(kind), nullptr) << kind;
}

TEST_F(DlgSystemSettingsTest, NewSettingsGiveChildrenTheChoicePresentationModuleWhenItLoads) {
    {
        DlgSystemSettings without;
        EXPECT_EQ(without.mPropsMapUser.GetNumGroupDefinitions(), 0);
        EXPECT_EQ(without.mPropsMapProduction.GetNumGroupDefinitions(), 0);
    }
    // A fresh cache, which has not yet found the module missing.
    mpCache.reset();
    HandleObjectInfo::DeleteDeadRecords();
    mpCache = std::make_unique<ObjCacheMgr>();

    mData.AddFile("module_dlg_choice_presentation.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
                      set.SetKeyValue<int>(Symbol("Choice Icon Size"), 2, true);
                  }));
    DlgSystemSettings with;
    ASSERT_EQ(with.mPropsMapUser.GetNumGroupDefinitions(), 1);
    const DlgObjectPropsMap::GroupDefinition* definition = with.mPropsMapUser.GetGroupDefinition(0);
    EXPECT_EQ(definition->mGroupCat, DlgObjectPropsMap::eAllChildren);
    EXPECT_EQ(definition->miUniqueID, 1);
    EXPECT_EQ(std::string(definition->mhProps.GetObjectName()), "module_dlg_choice_presentation.prop");
    EXPECT_EQ(with.mPropsMapProduction.GetNumGroupDefinitions(), 0);
}

TEST_F(DlgSystemSettingsTest, AMapReadReplacesItsGroupsAndLaterIdsFollowTheLargestRead) {
    DlgObjectPropsMap stored;
    AddGroups(stored, {1000, 4, 1002});
    stored.GetGroupDefinition(0)->miUniqueID = 7;
    stored.GetGroupDefinition(1)->miUniqueID = UID::Owner::kNoID;
    stored.GetGroupDefinition(2)->miUniqueID = 3;
    const ObjectStreams::Written written = Streams().Write(stored);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody.substr(0, 4), LE32(3));

    DlgObjectPropsMap read;
    AddGroups(read, {1001, 1001, 1001, 1001});
    ASSERT_EQ(Streams().ReadBack(read, written).mResult, eMetaOp_Succeed);
    ASSERT_EQ(read.GetNumGroupDefinitions(), 3);
    const int ids[] = {7, 8, 3};
    const int categories[] = {1000, 4, 1002};
    const char* names[] = {"g1000.prop", "g4.prop", "g1002.prop"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.GetGroupDefinition(i)->miUniqueID, ids[i]);
        EXPECT_EQ(read.GetGroupDefinition(i)->mGroupCat, categories[i]);
        EXPECT_EQ(std::string(read.GetGroupDefinition(i)->mhProps.GetObjectName()), names[i]);
    }
    EXPECT_EQ(read.AddGroupDefinition()->miUniqueID, 9) << "no id read is handed out again";
    read.Clear();
    EXPECT_EQ(read.AddGroupDefinition()->miUniqueID, 1);
}

TEST_F(DlgSystemSettingsTest, BadCountsAndCutShortMapsFailBeforeAnythingIsKept) {
    DlgObjectPropsMap stored;
    AddGroups(stored, {1000, 4});
    const ObjectStreams::Written written = Streams().Write(stored);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    const std::string groups = written.mFile.mBody.substr(4);
    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"a negative count", LE32(0xFFFFFFFFu) + groups},
        {"a count far beyond the bytes", LE32(0x7FFFFFFFu) + groups},
        {"one group more than stored", LE32(3) + groups},
        {"a count cut short", LE32(2).substr(0, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DlgObjectPropsMap read;
        const ObjectStreams::Read reading = Streams().ReadInto(read, c.body, written.mFile.mClasses);
        EXPECT_EQ(reading.mResult, eMetaOp_Fail);
        EXPECT_NE(reading.mErrorFlags, 0u);
        EXPECT_LE(read.GetNumGroupDefinitions(), 2);
    }
    for (std::size_t cut = 0; cut < written.mFile.mBody.size(); ++cut) {
        SCOPED_TRACE(cut);
        DlgObjectPropsMap read;
        EXPECT_EQ(Streams().ReadInto(read, written.mFile.mBody.substr(0, cut), written.mFile.mClasses).mResult,
                  eMetaOp_Fail);
    }
}

TEST_F(DlgSystemSettingsTest, ACopyOwnsItsOwnGroupsWithTheSameValues) {
    auto source = std::make_unique<DlgSystemSettings>();
    AddGroups(source->mPropsMapUser, {1000, 104});
    AddGroups(source->mPropsMapProduction, {1001});
    DlgSystemSettings copy(*source);
    DlgSystemSettings assigned;
    AddGroups(assigned.mPropsMapUser, {5});
    assigned = *source;
    EXPECT_NE(copy.mPropsMapUser.GetGroupDefinition(0), source->mPropsMapUser.GetGroupDefinition(0));
    source.reset();
    for (DlgSystemSettings* settings : {&copy, &assigned}) {
        ASSERT_EQ(settings->mPropsMapUser.GetNumGroupDefinitions(), 2);
        EXPECT_EQ(settings->mPropsMapUser.GetGroupDefinition(1)->mGroupCat, 104);
        EXPECT_EQ(settings->mPropsMapUser.GetGroupDefinition(1)->miUniqueID, 2);
        EXPECT_EQ(std::string(settings->mPropsMapUser.GetGroupDefinition(1)->mhProps.GetObjectName()), "g104.prop");
        ASSERT_EQ(settings->mPropsMapProduction.GetNumGroupDefinitions(), 1);
        EXPECT_EQ(settings->mPropsMapUser.AddGroupDefinition()->miUniqueID, 3);
    }
}

TEST_F(DlgSystemSettingsTest, NodesTakeTheirParentsFromTheSettingsFile) {
    mData.AddFile(DlgSystemSettings::kResourceName, StoredFileBytes<DlgSystemSettings>([](DlgSystemSettings& s) {
                      AddGroups(s.mPropsMapUser, {1000, 1001, 1002, 4, 104});
                  }));
    // Only sets that exist become parents.
    for (const char* name : {"g1000.prop", "g1001.prop", "g1002.prop", "g4.prop", "g104.prop", "old.prop"})
        mData.AddFile(name, StoredFileBytes<PropertySet>([](PropertySet&) {}));
    DlgNodeExchange exchange;
    ASSERT_TRUE(exchange.RefreshAllParents());
    ASSERT_TRUE(exchange.mDlgObjectProps.HasProps(DlgObjectProps::eUserProps));
    EXPECT_EQ(ParentNames(exchange.mDlgObjectProps.GetProps(DlgObjectProps::eUserProps)),
              (std::set<std::string>{"g1000.prop", "g1001.prop", "g4.prop"}));
    // The production map names nothing: no set is made for it.
    EXPECT_FALSE(exchange.mDlgObjectProps.HasProps(DlgObjectProps::eProductionProps));

    DlgConditionalCase conditionalCase;
    ASSERT_TRUE(conditionalCase.RefreshAllParents());
    EXPECT_EQ(ParentNames(conditionalCase.mDlgObjectProps.GetProps(DlgObjectProps::eUserProps)),
              (std::set<std::string>{"g1000.prop", "g1002.prop", "g104.prop"}));

    // An existing production set loses the parents it had, as the map gives none.
    PropertySet* production = exchange.mDlgObjectProps.GetProps(DlgObjectProps::eProductionProps);
    production->AddParent(Handle<PropertySet>(String("old.prop")), false);
    ASSERT_EQ(ParentNames(production), std::set<std::string>{"old.prop"});
    exchange.RefreshParents(DlgObjectProps::eProductionProps);
    EXPECT_TRUE(ParentNames(production).empty());
    // The third kind never gets parents.
    exchange.RefreshParents(DlgObjectProps::eToolProps);
    EXPECT_FALSE(exchange.mDlgObjectProps.HasProps(DlgObjectProps::eToolProps));
}

TEST_F(DlgSystemSettingsTest, WithoutASettingsFileObjectsQuietlyGetNoParents) {
    DlgNodeExchange exchange;
    ASSERT_TRUE(exchange.RefreshAllParents());
    EXPECT_FALSE(exchange.mDlgObjectProps.HasProps(DlgObjectProps::eUserProps));
    EXPECT_FALSE(exchange.mDlgObjectProps.HasProps(DlgObjectProps::eProductionProps));
    DlgConditionalCase conditionalCase;
    ASSERT_TRUE(conditionalCase.RefreshAllParents());
    // A game need not have settings: nothing is said.
    EXPECT_TRUE(mConsole.Lines().empty()) << mConsole.Echo();
}

TEST_F(DlgSystemSettingsTest, AnIdWithItsDialogKeepsBothThroughTheStream) {
    const DlgObjIDAndDlg none;
    EXPECT_EQ(none.mID, DlgObjID::kNullID);
    EXPECT_TRUE(none.mDlg.IsEmpty());

    DlgObjIDAndDlg stored(Id(0x8000000000000001ull), Handle<Dlg>(String("intro.dlog")));
    const ObjectStreams::Written written = Streams().Write(stored);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    DlgObjIDAndDlg read;
    ASSERT_EQ(Streams().ReadBack(read, written).mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mID, Id(0x8000000000000001ull));
    EXPECT_EQ(std::string(read.mDlg.GetObjectName()), "intro.dlog");
    EXPECT_EQ(read, stored);
}

TEST_F(DlgSystemSettingsTest, TextProxiesAreCollectedFromEachKindAndFromParentGroups) {
    mData.AddFile("texts.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
                      set.SetKeyValue<LanguageResProxy>(Symbol("Choice Display Text"), LanguageResProxy(40), true);
                      set.SetKeyValue<int>(Symbol("Choice Icon Size"), 2, true);
                  }));
    DlgObjectProps props;
    PropertySet* user = props.GetProps(DlgObjectProps::eUserProps);
    ASSERT_TRUE(user->AddParent(Handle<PropertySet>(String("texts.prop")), false));
    user->SetKeyValue<LanguageResProxy>(Symbol("Line"), LanguageResProxy(7), true);
    props.GetProps(DlgObjectProps::eToolProps)
        ->SetKeyValue<LanguageResProxy>(Symbol("Note"), LanguageResProxy(9), true);
    props.GetProps(DlgObjectProps::eProductionProps)->SetKeyValue<int>(Symbol("Take"), 3, true);

    DCArray<LanguageResProxy> proxies;
    props.CollectLanguageResProxies(proxies);
    std::multiset<std::uint32_t> ids;
    for (const LanguageResProxy& proxy : proxies)
        ids.insert(proxy.mID);
    EXPECT_EQ(ids, (std::multiset<std::uint32_t>{7, 9, 40}));
}
