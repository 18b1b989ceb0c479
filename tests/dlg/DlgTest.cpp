// The dialog document's leading members: their order in the file, the embedded language database
// and the switch to an external one.
#include "dlg/data/Dlg.h"

#include "resources/ObjCacheMgr.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

class DlgTest : public testing::Test {
protected:
    static bool Listed(const LanguageDB* db) {
        const std::vector<LanguageDB*> loaded = LanguageDB::GetLoadedDatabases();
        return std::find(loaded.begin(), loaded.end(), db) != loaded.end();
    }

    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
    ObjectStreams mStreams;
};

} // namespace

TEST_F(DlgTest, DescriptionListsTheLeadingMembersInFileOrder) {
    MetaClassDescription* d = GetMetaClassDescription<Dlg>();
    EXPECT_STREQ(d->mpExt, "dlog");
    EXPECT_EQ(MembersOf(d), (std::vector<MemberInfo>{{"Baseclass_DlgObjIDOwner", "DlgObjIDOwner", 0x30},
                                                     {"Baseclass_TaskOwner", "TaskOwner", 0x10},
                                                     {"mName", "String", 0x20},
                                                     {"mVersion", "int", 0x20},
                                                     {"mDefFolderID", "DlgObjID", 0x20},
                                                     {"mLangDB", "LanguageDB", 0x20},
                                                     {"mProjectID", "unsignedlong", 0x20},
                                                     {"mResourcePath", "String", 0x20},
                                                     {"mChronology", "int", 0},
                                                     {"mFlags", "Flags", 0x20},
                                                     {"mDependencies", "DependencyLoader<1>", 0x20}}));
}

TEST_F(DlgTest, ADialogKeepsItsLinesInTheEmbeddedDatabase) {
    Dlg stored;
    stored.mName = "Intro";
    stored.mVersion = 4;
    stored.mLangDB.miUniqueID = 2;
    LanguageRes& line = stored.mLangDB.mLanguageResources[77];
    line.mID = 77;
    const ObjectStreams::Written written = mStreams.Write(stored);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    // Ends with the flags, the empty dependencies ("0") and the counts of no folders and no nodes.
    const std::string& body = written.mFile.mBody;
    EXPECT_EQ(body.substr(body.size() - 9), std::string("0") + LE32(0) + LE32(0));

    stored.mLangDB.RemoveFromLoadedList();
    Dlg read;
    read.mLangDB.mLanguageResources[5].mID = 5; // emptied before reading
    const ObjectStreams::Read result = mStreams.ReadBack(read, written);
    EXPECT_EQ(result.mResult, eMetaOp_Succeed);
    EXPECT_EQ(result.mConsumed, body.size());
    EXPECT_EQ(read.mName, "Intro");
    EXPECT_EQ(read.mVersion, 4);
    EXPECT_EQ(read.mLangDB.mLanguageResources.size(), 1u);
    EXPECT_EQ(read.GetLanguageDB(), &read.mLangDB);
    EXPECT_TRUE(Listed(&read.mLangDB));
    EXPECT_EQ(LanguageDB::FindLanguageRes(77, nullptr, false), read.GetLanguageDB()->GetRes(77));
}

TEST_F(DlgTest, AnExternalDatabaseTakesTheEmbeddedOnesPlaceInTheSearch) {
    Dlg stored;
    stored.mName = "Intro.dlog";
    stored.mFlags.Set(Dlg::eExternalLanguageDB);
    stored.mLangDB.mLanguageResources[78].mID = 78;
    const ObjectStreams::Written written = mStreams.Write(stored);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);

    Dlg read;
    EXPECT_EQ(mStreams.ReadBack(read, written).mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mLangDB.mLanguageResources.size(), 1u);
    EXPECT_FALSE(Listed(&read.mLangDB));
    EXPECT_EQ(std::string(read.mhLangDB.GetObjectName()),
              std::string(LanguageDB::MakeLanguageFileName("Intro.dlog", GetGameLanguage())));
    // The external file does not load: the embedded database answers, outside the search.
    EXPECT_EQ(read.GetLanguageDB(), &read.mLangDB);
    EXPECT_EQ(LanguageDB::FindLanguageRes(78, nullptr, false), stored.mLangDB.GetRes(78));
}
