#include "dialog/DialogResource.h"

#include "dialog/DialogHooks.h"
#include "meta/Meta.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "propertyset/PropertySet.h"
#include "resources/HandleObjectInfo.h"
#include "services/Rule.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

const char* const kChannel = "Dialog System";

std::vector<int> Ids(const DArray<int>& ids) {
    return std::vector<int>(ids.begin(), ids.end());
}

template <class T> std::vector<int> Keys(const Map<int, Ptr<T>>& map) {
    std::vector<int> keys;
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return keys;
}

std::vector<std::string> Texts(const std::vector<ConsoleLine>& lines) {
    std::vector<std::string> texts;
    for (const ConsoleLine& line : lines)
        texts.push_back(line.text);
    return texts;
}

// A dialog named "intro" (its START branch holds one item with one exchange of one line), a solo
// item "aside" and a text "sign", every element with a UID of its own.
struct Sample {
    explicit Sample(DialogResource& resource) {
        resource.NewDialog(String("intro"), &mDialog);
        mDialog->mUID = 100;
        mBranch = mDialog->GetBranch(0).Get();
        mBranch->mUID = 200;
        mBranch->mItems.Add(resource.NewItem(&mItem));
        mItem->mName = "greeting";
        mItem->mUID = 300;
        mItem->mExchanges.Add(resource.NewExchange(&mExchange));
        mExchange->mUID = 400;
        mExchange->mElems.Add({resource.NewLine(&mLine), DialogExchange::ExchangeElem::eLine});
        mLine->mUID = 500;
        resource.NewSoloItem(String("aside"), &mSolo);
        mSolo->mUID = 301;
        resource.NewText(String("sign"), &mText);
        mText->mUID = 600;
    }

    DialogDialog* mDialog = nullptr;
    DialogBranch* mBranch = nullptr;
    DialogItem* mItem = nullptr;
    DialogExchange* mExchange = nullptr;
    DialogLine* mLine = nullptr;
    DialogItem* mSolo = nullptr;
    DialogText* mText = nullptr;
};

// A condition that makes a rule non-empty.
void AddCondition(Rule& rule) {
    rule.mConditions.GetItem(String("Game Logic"), true)->SetKeyValue<int>(Symbol("Value"), 1, true);
}

class DialogResourceTest : public testing::Test {
protected:
    DialogResourceTest() { RegisterDialogTypes(); }
    ~DialogResourceTest() override {
        PropertySet::UpdateModifiedSets();
        HandleObjectInfo::DeleteDeadRecords();
    }

    // The file the resource's own operation writes under name.
    std::string Save(DialogResource& resource, const std::string& name = "town.dlg") {
        MetaStream stream;
        if (!stream.Open(String(("mem/" + name).c_str()), MetaStream::eModeWrite))
            return std::string();
        EXPECT_EQ(Meta::PerformSerialize(&resource, GetMetaClassDescription<DialogResource>(), nullptr, stream),
                  eMetaOp_Succeed);
        stream.Close();
        return mStreams.mFiles.mFiles[name];
    }

    // Writes the stored layout without the purge that saving runs, so the file can hold elements
    // nothing reaches, as files from elsewhere may.
    std::string SaveUnpurged(DialogResource& resource, const std::string& name = "town.dlg") {
        MetaStream stream;
        if (!stream.Open(String(("mem/" + name).c_str()), MetaStream::eModeWrite))
            return std::string();
        Meta::MetaOperation_Serialize(&resource, GetMetaClassDescription<DialogResource>(), nullptr, &stream);
        std::uint32_t counts[] = {
            static_cast<std::uint32_t>(resource.mResDialogs.size()),
            static_cast<std::uint32_t>(resource.mResBranches.size()),
            static_cast<std::uint32_t>(resource.mResItems.size()),
            static_cast<std::uint32_t>(resource.mResExchanges.size()),
            static_cast<std::uint32_t>(resource.mResLines.size()),
            static_cast<std::uint32_t>(resource.mResTexts.size()),
        };
        for (std::uint32_t& count : counts)
            stream.Serialize(count);
        WriteKind(stream, resource.mResDialogs);
        WriteKind(stream, resource.mResBranches);
        WriteKind(stream, resource.mResItems);
        WriteKind(stream, resource.mResExchanges);
        WriteKind(stream, resource.mResLines);
        WriteKind(stream, resource.mResTexts);
        stream.Close();
        return mStreams.mFiles.mFiles[name];
    }

    template <class T> static void WriteKind(MetaStream& stream, Map<int, Ptr<T>>& map) {
        for (auto& entry : map) {
            std::int32_t id = entry.first;
            stream.Serialize(id);
        }
        for (auto& entry : map)
            Meta::PerformSerialize(entry.second.Get(), GetMetaClassDescription<T>(), nullptr, stream);
    }

    // Reads bytes, stored under name, into resource; the operation's answer.
    MetaOpResult Load(DialogResource& resource, const std::string& bytes, const std::string& name = "town.dlg") {
        mStreams.mFiles.mFiles[name] = bytes;
        MetaStream stream;
        if (!stream.Open(String(name.c_str()), MetaStream::eModeRead))
            return eMetaOp_Fail;
        return Meta::PerformSerialize(&resource, GetMetaClassDescription<DialogResource>(), nullptr, stream);
    }

    ObjectStreams mStreams;
};

} // namespace

TEST_F(DialogResourceTest, AnEmptyResourceStoresTheWalkAndSixZeroCountsAndReadsBackUnchanged) {
    DialogResource empty;
    const ObjectStreams::Written written = mStreams.Write(empty, "empty.dlg");
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    const std::string walk = LE32(1) + LE32(1) + LE32(1) + LE32(1) + LE32(1) + LE32(1) + LE32(1) // counters
                             + Block(LE32(0)) + Block(LE32(0)) + Block(LE32(0))                  // three id lists
                             + LE32(0xFFFFFFFFu)                                                 // mProjectID -1
                             + Block(Text(""))                                                   // mResourcePath
                             + LE32(0);                                                          // mTaskID
    EXPECT_EQ(written.mFile.mBody, walk + std::string(24, '\0'));

    DialogResource back;
    const ObjectStreams::Read read = mStreams.ReadBack(back, written, "empty.dlg");
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mConsumed, written.mFile.mBody.size());
    EXPECT_EQ(back.mName, "empty.dlg");
    EXPECT_EQ(back.miNextDialogID, 1);
    EXPECT_EQ(back.mProjectID, -1);
    EXPECT_TRUE(back.mResDialogs.empty() && back.mResTexts.empty() && back.mDialogs.IsEmpty());
    EXPECT_EQ(mStreams.Write(back, "again.dlg").mFile.mBody, written.mFile.mBody);
}

TEST_F(DialogResourceTest, ARoundTripKeepsEveryElementUnderItsIdAndLinksChildrenToParents) {
    DialogResource resource;
    Sample sample(resource);
    sample.mDialog->mTaskID = 77;
    resource.mProjectID = 12;
    resource.mResourcePath = "dialogs/town";
    resource.mName = "old.dlg";
    const std::string bytes = Save(resource, "town.dlg");
    EXPECT_EQ(resource.mName, "town.dlg");

    DialogResource back;
    ASSERT_EQ(Load(back, bytes, "town.dlg"), eMetaOp_Succeed);
    EXPECT_EQ(Keys(back.mResDialogs), Keys(resource.mResDialogs));
    EXPECT_EQ(Keys(back.mResBranches), Keys(resource.mResBranches));
    EXPECT_EQ(Keys(back.mResItems), Keys(resource.mResItems));
    EXPECT_EQ(Keys(back.mResExchanges), Keys(resource.mResExchanges));
    EXPECT_EQ(Keys(back.mResLines), Keys(resource.mResLines));
    EXPECT_EQ(Keys(back.mResTexts), Keys(resource.mResTexts));
    EXPECT_EQ(Ids(back.mDialogs), Ids(resource.mDialogs));
    EXPECT_EQ(Ids(back.mSoloItems), Ids(resource.mSoloItems));
    EXPECT_EQ(Ids(back.mTexts), Ids(resource.mTexts));
    EXPECT_EQ(back.mProjectID, 12);
    EXPECT_EQ(back.mResourcePath, "dialogs/town");

    Ptr<DialogDialog> dialog = back.FindDialogByName(String("INTRO"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->mTaskID, 77u);
    EXPECT_EQ(dialog->GetResource(), &back);
    Ptr<DialogBranch> start = dialog->GetStartBranch();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->mName, "START");
    // Parent links come from the UIDs read.
    EXPECT_EQ(dialog->mParentUID, 0u);
    EXPECT_EQ(start->mParentUID, 100u);
    EXPECT_EQ(back.FindItemByUID(300)->mParentUID, 200u);
    EXPECT_EQ(back.FindExchangeByUID(400)->mParentUID, 300u);
    EXPECT_EQ(back.FindLineByUID(500)->mParentUID, 400u);
    EXPECT_EQ(back.FindLineByUID(500)->GetParent().Get(), back.FindExchangeByUID(400).Get());
    EXPECT_EQ(back.FindSoloItemByName(String("Aside"), false)->mParentUID, 0u);
    EXPECT_EQ(back.FindTextByName(String("SIGN"))->GetID(), back.mTexts[0]);
}

TEST_F(DialogResourceTest, IdsGrowPastGapsAndWrapFromTheLargestIdToOne) {
    DialogResource resource;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(resource.NewItem(), i + 1);
    resource.RemoveResItem(2);
    EXPECT_EQ(resource.NextItemID(), 4);

    DialogResource full;
    full.miNextLineID = DialogResource::kMaxID;
    full.mResLines[DialogResource::kMaxID] = new DialogLine(&full);
    EXPECT_EQ(full.NextLineID(), 1);
    // Each kind counts on its own.
    EXPECT_EQ(full.NextDialogID(), 1);
    full.miNextChoreID = DialogResource::kMaxID;
    EXPECT_EQ(full.NextChoreID(), 1);
    EXPECT_EQ(full.NextChoreID(), 2);
}

TEST_F(DialogResourceTest, LoadingRemovesABranchNoDialogListsWithOneLineAndItsSubtreeSilently) {
    DialogResource resource;
    Sample sample(resource);
    DialogBranch* orphan = nullptr;
    resource.NewBranch(&orphan);
    orphan->mName = "orphan";
    DialogItem* item = nullptr;
    orphan->mItems.Add(resource.NewItem(&item));
    item->mName = "lost";
    item->mExchanges.Add(resource.NewExchange());
    const std::string bytes = SaveUnpurged(resource);

    ConsoleRecorder console;
    DialogResource back;
    ASSERT_EQ(Load(back, bytes), eMetaOp_Succeed);
    EXPECT_EQ(Texts(console.LinesOn(kChannel)),
              std::vector<std::string>{"Removing unreferenced dialog branch orphan from resource town.dlg"});
    EXPECT_EQ(back.mResBranches.size(), 1u);
    EXPECT_EQ(back.mResItems.size(), 2u); // greeting and the solo item
    EXPECT_EQ(back.mResExchanges.size(), 1u);
}

TEST_F(DialogResourceTest, ThePurgeNamesEachKindOfVictimOnce) {
    DialogResource resource;
    Sample sample(resource);
    DialogDialog* hidden = nullptr;
    resource.NewDialog(String("hidden"), &hidden);
    resource.mDialogs.RemoveElement(1);
    resource.NewItem();
    resource.NewExchange();
    resource.NewLine();
    resource.NewText(String("note"));
    resource.mTexts.RemoveElement(1);

    ConsoleRecorder console;
    resource.RemoveUnreferenced();
    // The hidden dialog's START branch goes with it, without a line.
    EXPECT_EQ(Texts(console.LinesOn(kChannel)), (std::vector<std::string>{
                                                    "Removing unreferenced dialog hidden from resource ",
                                                    "Removing unreferenced dialog item  from resource ",
                                                    "Removing unreferenced dialog exchange from resource ",
                                                    "Removing unreferenced dialog line  from resource ",
                                                    "Removing unreferenced text note from resource ",
                                                }));
    EXPECT_EQ(Keys(resource.mResDialogs), std::vector<int>{1});
    EXPECT_EQ(Keys(resource.mResBranches), std::vector<int>{1});
    EXPECT_EQ(resource.mResItems.size(), 2u);
    EXPECT_EQ(resource.mResExchanges.size(), 1u);
    EXPECT_EQ(resource.mResLines.size(), 1u);
    EXPECT_EQ(resource.mResTexts.size(), 1u);
}

TEST_F(DialogResourceTest, SavingDropsADialogNotListedAndWritesTheFileWithoutIt) {
    DialogResource resource;
    Sample sample(resource);
    resource.NewDialog(String("draft"));
    resource.mDialogs.RemoveElement(1);
    // The purge runs before the resource takes the new file's name.
    resource.mName = "old.dlg";
    ConsoleRecorder console;
    const std::string bytes = Save(resource);
    EXPECT_EQ(resource.mName, "town.dlg");
    EXPECT_EQ(Texts(console.LinesOn(kChannel)),
              std::vector<std::string>{"Removing unreferenced dialog draft from resource old.dlg"});
    console.Clear();
    DialogResource back;
    ASSERT_EQ(Load(back, bytes), eMetaOp_Succeed);
    EXPECT_TRUE(console.LinesOn(kChannel).empty());
    EXPECT_EQ(Keys(back.mResDialogs), std::vector<int>{1});
}

TEST_F(DialogResourceTest, OlderSingleEnterAndExitIdsJoinTheirListsOnceWhenRead) {
    const struct {
        const char* name;
        int enterID;
        std::vector<int> enterItems;
        int exitID;
        std::vector<int> exitItems;
        std::vector<int> enterAfter;
        std::vector<int> exitAfter;
    } cases[] = {
        {"enter id, empty list", 5, {}, 0, {}, {5}, {}},
        {"enter id already listed", 5, {5}, 0, {}, {5}, {}},
        {"exit id behind others", 0, {}, 9, {4}, {}, {4, 9}},
        {"no older ids", 0, {2}, 0, {3}, {2}, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DialogBranch branch;
        branch.mEnterItemID = c.enterID;
        branch.mExitItemID = c.exitID;
        for (int id : c.enterItems)
            branch.mEnterItems.Add(id);
        for (int id : c.exitItems)
            branch.mExitItems.Add(id);
        const ObjectStreams::Written written = mStreams.Write(branch);
        // Writing stores the older ids as they stand.
        EXPECT_EQ(branch.mEnterItemID, c.enterID);
        DialogBranch back;
        ASSERT_EQ(mStreams.ReadBack(back, written).mResult, eMetaOp_Succeed);
        EXPECT_EQ(Ids(back.mEnterItems), c.enterAfter);
        EXPECT_EQ(Ids(back.mExitItems), c.exitAfter);
        EXPECT_EQ(back.mEnterItemID, 0);
        EXPECT_EQ(back.mExitItemID, 0);
    }
}

TEST_F(DialogResourceTest, ALineLosesItsRuleWhenSavedWhileAnItemsRuleIsKeptAndNamedAfterLoading) {
    DialogResource resource;
    Sample sample(resource);
    AddCondition(*sample.mLine->GetOrCreateRule());
    AddCondition(*sample.mItem->GetOrCreateRule());
    sample.mSolo->GetOrCreateRule(); // empty: never stored
    const std::string bytes = Save(resource);
    EXPECT_EQ(sample.mLine->GetRule(), nullptr);
    EXPECT_FALSE(sample.mLine->mFlags.Test(DialogBase::kFlagHasRule));
    EXPECT_EQ(sample.mSolo->GetRule(), nullptr);

    DialogResource back;
    ASSERT_EQ(Load(back, bytes), eMetaOp_Succeed);
    EXPECT_EQ(back.FindLineByUID(500)->GetRule(), nullptr);
    EXPECT_EQ(back.FindItemByUID(301)->GetRule(), nullptr);
    Rule* rule = back.FindItemByUID(300)->GetRule();
    ASSERT_NE(rule, nullptr);
    EXPECT_FALSE(rule->IsEmpty());
    EXPECT_EQ(rule->mName, "town.dlg:greeting");
}

TEST_F(DialogResourceTest, AnIdStoredTwiceKeepsTheLaterElementAndFreesTheEarlier) {
    DialogResource resource;
    resource.NewText(String("first"));
    resource.NewText(String("second"));
    const ObjectStreams::Written written = mStreams.Write(resource, "town.dlg");
    std::string body = written.mFile.mBody;
    // The second text's id (2) becomes 1: the ids stand right before the two records.
    const std::string ids = LE32(1) + LE32(2);
    const std::size_t at = body.rfind(ids);
    ASSERT_NE(at, std::string::npos);
    body.replace(at, ids.size(), LE32(1) + LE32(1));

    ConsoleRecorder console;
    DialogResource back;
    ASSERT_EQ(mStreams.ReadInto(back, body, written.mFile.mClasses, "town.dlg").mResult, eMetaOp_Succeed);
    ASSERT_EQ(Keys(back.mResTexts), std::vector<int>{1});
    EXPECT_EQ(back.GetText(1)->mName, "second");
    EXPECT_EQ(console.LinesOn(kChannel).size(), 1u);
}

TEST_F(DialogResourceTest, RemovingADialogRemovesEverythingBelowItAndKeepsTheCounters) {
    DialogResource resource;
    Sample sample(resource);
    const int counters[] = {resource.miNextBranchID, resource.miNextItemID, resource.miNextLineID};
    resource.RemoveResDialog(resource.mDialogs[0]);
    EXPECT_TRUE(resource.mDialogs.IsEmpty());
    EXPECT_TRUE(resource.mResDialogs.empty());
    EXPECT_TRUE(resource.mResBranches.empty());
    EXPECT_EQ(Keys(resource.mResItems), Ids(resource.mSoloItems));
    EXPECT_TRUE(resource.mResExchanges.empty());
    EXPECT_TRUE(resource.mResLines.empty());
    EXPECT_EQ(resource.miNextBranchID, counters[0]);
    EXPECT_EQ(resource.miNextItemID, counters[1]);
    EXPECT_EQ(resource.miNextLineID, counters[2]);
    // An unknown id does nothing.
    resource.RemoveResDialog(42);
    resource.RemoveResText(42);
    EXPECT_EQ(resource.mResTexts.size(), 1u);
}

TEST_F(DialogResourceTest, LookupsFollowTheListsAndTheMapsAndAnswerNothingForStrangers) {
    DialogResource resource;
    Sample sample(resource);
    DialogDialog* unlisted = nullptr;
    resource.NewDialog(String("secret"), &unlisted);
    resource.mDialogs.RemoveElement(1);
    EXPECT_EQ(resource.FindDialogByName(String("INTRO")).Get(), sample.mDialog);
    EXPECT_EQ(resource.FindDialogByName(String("secret")), nullptr);
    EXPECT_EQ(resource.FindDialogByTaskID(0).Get(), sample.mDialog);
    EXPECT_EQ(resource.GetDialogID(unlisted), 2);

    DialogResource other;
    Sample stranger(other);
    EXPECT_EQ(resource.GetDialogID(stranger.mDialog), 0);
    EXPECT_EQ(stranger.mDialog->GetID(), 1);

    // One UID on elements of two kinds: the kinds are tried dialogs first, texts last.
    sample.mText->mUID = 300;
    EXPECT_EQ(resource.FindElementByUID(300).Get(), static_cast<DialogBase*>(sample.mItem));
    EXPECT_EQ(resource.FindElementByUID(600), nullptr);
    EXPECT_EQ(resource.FindElementByUID(500).Get(), static_cast<DialogBase*>(sample.mLine));
    EXPECT_EQ(resource.GetDialogAt(5), nullptr);
    EXPECT_EQ(resource.GetSoloItemAt(0).Get(), sample.mSolo);
}

TEST_F(DialogResourceTest, ValidUIDsNeedEveryElementBelowToHaveOne) {
    const struct {
        const char* name;
        int cleared; // 0 none, else which element of the sample loses its UID
        bool dialogValid;
    } cases[] = {
        {"all set", 0, true}, {"branch", 2, false}, {"item", 3, false}, {"exchange", 4, false}, {"line", 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DialogResource resource;
        Sample sample(resource);
        DialogBase* elements[] = {nullptr,      sample.mDialog,   sample.mBranch,
                                  sample.mItem, sample.mExchange, sample.mLine};
        if (c.cleared != 0)
            elements[c.cleared]->mUID = 0;
        EXPECT_EQ(sample.mDialog->HasValidUIDs(), c.dialogValid);
        EXPECT_EQ(sample.mExchange->HasValidUIDs(), c.cleared != 4 && c.cleared != 5);
    }
}

TEST_F(DialogResourceTest, AnExchangeRemovesItsLinesAndDropsItsNotes) {
    DialogResource resource;
    DialogExchange* exchange = nullptr;
    resource.NewExchange(&exchange);
    for (int i = 0; i < 9; ++i)
        resource.NewLine();
    using Elem = DialogExchange::ExchangeElem;
    exchange->mElems.Add({7, Elem::eLine});
    exchange->mElems.Add({exchange->mNotes.AddNote(), Elem::eNote});
    exchange->mElems.Add({3, Elem::eLine});
    exchange->mElems.Add({9, Elem::eLine});
    EXPECT_EQ(exchange->GetNumLines(), 3);
    EXPECT_EQ(exchange->GetLine(1).Get(), resource.GetLine(3).Get());
    EXPECT_EQ(exchange->GetLine(3), nullptr);
    exchange->RemoveAllChildren();
    EXPECT_EQ(Keys(resource.mResLines), (std::vector<int>{1, 2, 4, 5, 6, 8}));
    EXPECT_TRUE(exchange->mElems.IsEmpty());
    EXPECT_TRUE(exchange->mNotes.mNotes.empty());
}

TEST_F(DialogResourceTest, NotesOfAnExchangeReadBackUnderTheirIdsWithTheNextId) {
    DialogExchange exchange;
    Note* note = nullptr;
    exchange.mNotes.AddNote(&note);
    note->mName = "first";
    exchange.mNotes.AddNote(&note);
    note->mName = "second";
    EXPECT_TRUE(exchange.mNotes.RemoveNote(1));
    EXPECT_FALSE(exchange.mNotes.RemoveNote(1));
    exchange.mNotes.CopyFrom(exchange.mNotes);
    ASSERT_NE(exchange.mNotes.GetNote(2), nullptr);

    const ObjectStreams::Written written = mStreams.Write(exchange);
    DialogExchange back;
    ASSERT_EQ(mStreams.ReadBack(back, written).mResult, eMetaOp_Succeed);
    ASSERT_EQ(back.mNotes.mNotes.size(), 1u);
    ASSERT_NE(back.mNotes.GetNote(2), nullptr);
    EXPECT_EQ(back.mNotes.GetNote(2)->mName, "second");
    EXPECT_EQ(back.mNotes.AddNote(), 3);
}

TEST_F(DialogResourceTest, DamagedFilesFailTheReadWithoutCrashing) {
    DialogResource resource;
    Sample sample(resource);
    AddCondition(*sample.mItem->GetOrCreateRule());
    Note* note = nullptr;
    sample.mExchange->mNotes.AddNote(&note);
    note->AddEntry();
    const std::string bytes = Save(resource);
    ConsoleRecorder console;
    // Every cut of the body (the header and class table end well before the last 200 bytes).
    for (std::size_t size = bytes.size() > 200 ? bytes.size() - 200 : 0; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        DialogResource back;
        EXPECT_EQ(Load(back, bytes.substr(0, size)), eMetaOp_Fail);
    }
}

TEST_F(DialogResourceTest, CountsTheBytesLeftCannotHoldAreRefusedBeforeAnyElementIsMade) {
    DialogResource resource;
    std::string bytes = Save(resource);
    // The six counts end the file; the first says four billion dialogs.
    bytes.replace(bytes.size() - 24, 4, LE32(0xFFFFFFF0u));
    ConsoleRecorder console;
    DialogResource back;
    EXPECT_EQ(Load(back, bytes), eMetaOp_Fail);
    EXPECT_TRUE(back.mResDialogs.empty());
    ASSERT_FALSE(console.Lines().empty());
    EXPECT_NE(console.Lines().back().text.find("more than the bytes left hold"), std::string::npos);
}
