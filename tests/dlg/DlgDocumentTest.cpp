// A document's lookups, chain walks, node criteria and chain contexts over one small graph:
//   folder 900 -> child 901 -> start 1 -> sequence 2 -> exit 3
//   sequence 2's element 910 -> chore 20 -> text 21
#include "DlgTestSupport.h"
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgDataHooks.h"
#include "dlg/data/DlgFolderChild.h"
#include "dlg/data/DlgNodeChainContext.h"
#include "dlg/data/DlgNodeChore.h"
#include "dlg/data/DlgNodeCriteria.h"
#include "dlg/data/DlgNodeExchange.h"
#include "dlg/data/DlgNodeExit.h"
#include "dlg/data/DlgNodeNotes.h"
#include "dlg/data/DlgNodeSequence.h"
#include "dlg/data/DlgNodeStart.h"
#include "dlg/data/DlgNodeText.h"
#include "language/LanguageHooks.h"
#include "language/Subtitle.h"
#include "meta/Meta.h"
#include "meta/TypedObjectCollection.h"
#include "playback/PlaybackController.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

template <class Node> Node* Link(Dlg& dlg, std::uint64_t id, std::uint64_t prev, std::uint64_t next, bool first) {
    auto* node = new Node();
    node->mDlgObjID = Id(id);
    node->mPrev.mDlgObjID = prev != 0 ? Id(prev) : DlgObjID::kNullID;
    node->mNext.mDlgObjID = next != 0 ? Id(next) : DlgObjID::kNullID;
    if (first)
        node->mFlags.Set(DlgNode::eFirstInChain);
    dlg.AddNode(node);
    return node;
}

class DlgDocumentTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterDlgDataTypes();
        FillDlgChainContextRegistry();
    }
    void TearDown() override { EmptyDlgChainContextRegistry(); }

    static void FillGraph(Dlg& dlg) {
        auto* folder = new DlgFolder();
        folder->mDlgObjID = Id(900);
        auto* head = new DlgFolderChild();
        head->mDlgObjID = Id(901);
        head->mLink.mDlgObjID = Id(1);
        folder->AddChild(head);
        dlg.AddFolder(folder);
        Link<DlgNodeStart>(dlg, 1, 901, 2, true);
        auto* sequence = Link<DlgNodeSequence>(dlg, 2, 1, 3, false);
        auto* element = new DlgNodeSequence::Element();
        element->mDlgObjID = Id(910);
        element->mLink.mDlgObjID = Id(20);
        sequence->mElements.AddChild(element);
        Link<DlgNodeExit>(dlg, 3, 2, 0, false);
        Link<DlgNodeChore>(dlg, 20, 910, 21, true);
        Link<DlgNodeText>(dlg, 21, 20, 0, false)->mName = Symbol("line");
        dlg.RebuildTables();
    }

    // A copy of the document in the cache, made as the cache makes its objects.
    Handle<Dlg> Cached(const char* name, const Dlg& dlg) {
        auto* object = static_cast<Dlg*>(GetMetaClassDescription<Dlg>()->New());
        *object = dlg;
        return mpCache->AddCachedObject<Dlg>(name, object);
    }

    std::vector<DlgObjID> Visited(const Dlg& dlg, std::uint64_t start) {
        std::vector<DlgObjID> out;
        dlg.VisitDownstream(Id(start), [&](const DlgObjID& id) { out.push_back(id); });
        return out;
    }

    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
    ObjectStreams mStreams;
};

} // namespace

TEST_F(DlgDocumentTest, AnEmptyDocumentEndsWithTwoZeroCountsAndAReadReplacesWhatWasHeld) {
    Dlg empty;
    const ObjectStreams::Written written = mStreams.Write(empty);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    const std::string& body = written.mFile.mBody;
    EXPECT_EQ(body.substr(body.size() - 8), LE32(0) + LE32(0));

    Dlg read;
    FillGraph(read);
    read.mLangDB.mLanguageResources[5].mID = 5;
    ASSERT_EQ(mStreams.ReadBack(read, written).mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mNodes.GetSize(), 0);
    EXPECT_EQ(read.mFolders.GetSize(), 0);
    EXPECT_TRUE(read.mLangDB.mLanguageResources.empty());
    EXPECT_EQ(read.FindNode(Id(1)), nullptr);
    EXPECT_EQ(read.ResolveNodeID(Id(910)), DlgObjID::kNullID);
}

TEST_F(DlgDocumentTest, LookupsAnswerFromTheTablesOfAReadDocument) {
    Dlg stored;
    FillGraph(stored);
    Dlg dlg;
    ASSERT_EQ(mStreams.ReadBack(dlg, mStreams.Write(stored)).mResult, eMetaOp_Succeed);
    EXPECT_EQ(dlg.FindNode(Id(21))->GetType(), DlgNodeText::kType);
    EXPECT_EQ(dlg.FindNodeByName(Symbol("line")), dlg.FindNode(Id(21)));
    EXPECT_EQ(dlg.FindNodeByName(Symbol("nothing")), nullptr);
    EXPECT_EQ(dlg.ResolveNodeID(Id(910)), Id(2));
    EXPECT_EQ(dlg.ResolveNodeID(Id(901)), DlgObjID::kNullID);
    EXPECT_EQ(dlg.ResolveNodeID(Id(999)), DlgObjID::kNullID);
    Ptr<DlgNode> node;
    Ptr<DlgFolder> folder;
    EXPECT_TRUE(dlg.FindOwner(Id(901), node, folder));
    EXPECT_EQ(folder, dlg.GetFolder(0));
    EXPECT_EQ(node.Get(), nullptr);
    EXPECT_EQ(dlg.FindChild(Id(910))->mLink.mDlgObjID, Id(20));
    EXPECT_EQ(dlg.FindChild(Id(901))->mLink.mDlgObjID, Id(1));
    EXPECT_EQ(dlg.FindChild(Id(902)).Get(), nullptr);
    EXPECT_EQ(dlg.GetPrevNodeID(Id(3)), Id(2));
    EXPECT_EQ(dlg.GetPrevNodeID(Id(4)), DlgObjID::kNullID);
    // The copy answers from tables of its own.
    Dlg copy(dlg);
    EXPECT_NE(copy.FindNode(Id(20)), dlg.FindNode(Id(20)));
    EXPECT_EQ(copy.ResolveNodeID(Id(910)), Id(2));
}

TEST_F(DlgDocumentTest, TwoNodesOfOneNameAnswerTheFirstWithAWarning) {
    Dlg dlg;
    Link<DlgNodeExit>(dlg, 1, 0, 0, true)->mName = Symbol("twin");
    Link<DlgNodeExit>(dlg, 2, 0, 0, true)->mName = Symbol("twin");
    dlg.RebuildTables();
    ConsoleRecorder console;
    EXPECT_EQ(dlg.FindNodeByName(Symbol("twin")), dlg.FindNode(Id(1)));
    ASSERT_EQ(console.Lines().size(), 1u);
    EXPECT_EQ(console.Lines()[0].text, "Warning, found > 1 dialog node with name \"\"");
}

TEST_F(DlgDocumentTest, TheChainWalkClimbsOutOfChildChainsToTheFolderChain) {
    Dlg dlg;
    FillGraph(dlg);
    ConsoleRecorder console;
    for (std::uint64_t from : {21u, 20u, 910u, 3u, 1u}) {
        SCOPED_TRACE(from);
        EXPECT_EQ(dlg.FindChainFirstNode(Id(from)), dlg.FindNode(Id(1)));
    }
    EXPECT_EQ(dlg.FindChainFirstNode(Id(999)), nullptr);
    EXPECT_TRUE(console.Lines().empty());
}

TEST_F(DlgDocumentTest, DownstreamNodesComeBeforeTheOwnersSuccessorsAndDecideTheChainType) {
    Dlg dlg;
    FillGraph(dlg);
    EXPECT_EQ(Visited(dlg, 1), (std::vector<DlgObjID>{Id(1), Id(2), Id(20), Id(21), Id(3)}));
    // Chore (action) then text (data): the later one decides.
    EXPECT_EQ(dlg.GetChainContextType(Id(20)), Dlg::eChainData);
    EXPECT_EQ(dlg.GetChainContextType(Id(1)), Dlg::eChainAction);
    EXPECT_EQ(dlg.GetChainContextType(Id(999)), Dlg::eChainUnspecified);
    Dlg notes;
    Link<DlgNodeNotes>(notes, 5, 0, 0, true);
    EXPECT_EQ(notes.GetChainContextType(Id(5)), Dlg::eChainUnspecified);
}

// Links that loop (a file can say anything) end every walk instead of hanging it.
TEST_F(DlgDocumentTest, CyclicLinksEndEveryWalkWithAnError) {
    Dlg dlg;
    Link<DlgNodeChore>(dlg, 1, 2, 2, false);
    Link<DlgNodeChore>(dlg, 2, 1, 1, false);
    dlg.RebuildTables();
    Handle<Dlg> handle = Cached("cycle.dlog", dlg);
    ConsoleRecorder console;
    EXPECT_EQ(dlg.FindChainFirstNode(Id(1)), nullptr);
    EXPECT_EQ(Visited(dlg, 1), (std::vector<DlgObjID>{Id(1), Id(2)}));
    DlgNode* first = nullptr;
    EXPECT_FALSE(DlgNodeChainContext::GetFirstInChain(handle, Id(2), first));
    EXPECT_EQ(first, nullptr);
    EXPECT_FALSE(GetChainContext(Dlg::eChainAction)->ValidateChain(handle, Id(1)));
    ASSERT_EQ(console.Lines().size(), 3u);
    EXPECT_EQ(console.Lines()[0].text,
              "Error, node chain ended abruptly when traversing backwards in Dlg::FindChainFirstNode");
    EXPECT_EQ(console.Lines()[1].text, "Error in DlgNodeChainContext::GetFirstInChain - bad chain");

    // A forward loop behind a sound first node fails the chain too.
    Dlg forward;
    Link<DlgNodeChore>(forward, 1, 0, 2, true);
    Link<DlgNodeChore>(forward, 2, 1, 1, false);
    forward.RebuildTables();
    Handle<Dlg> forwardHandle = Cached("forward.dlog", forward);
    EXPECT_FALSE(GetChainContext(Dlg::eChainAction)->ValidateChain(forwardHandle, Id(1)));
}

TEST_F(DlgDocumentTest, ABrokenChainIsReportedOnceAndAnswersNull) {
    Dlg dlg;
    Link<DlgNodeChore>(dlg, 1, 77, 0, false);
    dlg.RebuildTables();
    ConsoleRecorder console;
    EXPECT_EQ(dlg.FindChainFirstNode(Id(1)), nullptr);
    ASSERT_EQ(console.Lines().size(), 1u);
}

TEST(DlgNodeCriteria, ClassIdsAndFlagsCombineUnderTheThresholdsAndTestType) {
    // Class flags: exchange 0x51, chore 0x01, text 0x54, sequence 0x62.
    DlgNodeExchange exchange;
    DlgNodeChore chore;
    DlgNodeText text;
    DlgNodeSequence sequence;
    struct Case {
        const char* mpWhat;
        int mTestType, mFlagsThreshold, mCriteriaThreshold, mDefault;
        std::uint32_t mFlags;
        bool mbIds; // {4}
        const DlgNode* mpNode;
        bool mbPass;
    };
    const Case cases[] = {
        {"any/any: exchange", 1, 1, 1, 2, 0x04, true, &exchange, true},
        {"all criteria: exchange", 1, 1, 2, 2, 0x04, true, &exchange, false},
        {"all criteria: text", 1, 1, 2, 2, 0x04, true, &text, false},
        {"any/any: text by its flags", 1, 1, 1, 2, 0x04, true, &text, true},
        {"forbidden: exchange", 2, 1, 1, 2, 0x04, true, &exchange, false},
        {"forbidden: chore", 2, 1, 1, 2, 0x04, true, &chore, true},
        {"all flags 0x61: choices-like 0x51 fails", 1, 2, 1, 2, 0x61, false, &exchange, false},
        {"all flags 0x62: sequence", 1, 2, 1, 2, 0x62, false, &sequence, true},
        {"all flags 0x61: sequence 0x62 fails", 1, 2, 1, 2, 0x61, false, &sequence, false},
        {"unknown flags threshold meets nothing", 1, 7, 1, 2, 0x04, false, &text, false},
        {"test type 3 rejects", 3, 1, 1, 1, 0, false, &chore, false},
        {"default criteria reject", 1, 1, 1, 2, 0, false, &chore, false},
        {"default to pass accepts", 1, 1, 1, 1, 0, false, &chore, true},
        {"unknown criteria threshold takes the default", 1, 1, 9, 1, 0x04, false, &chore, true},
        {"unknown default fails", 1, 1, 1, 3, 0, false, &chore, false},
        {"null node", 1, 1, 1, 1, 0, false, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpWhat);
        DlgNodeCriteria criteria;
        criteria.mTestType.mVal = c.mTestType;
        criteria.mFlagsThreshold.mVal = c.mFlagsThreshold;
        criteria.mCriteriaThreshold.mVal = c.mCriteriaThreshold;
        criteria.mDefaultResult.mVal = c.mDefault;
        criteria.mClassFlags = Flags(c.mFlags);
        if (c.mbIds)
            criteria.AddClassID(DlgNodeExchange::kType);
        EXPECT_EQ(criteria.Test(c.mpNode), c.mbPass);
    }
}

TEST_F(DlgDocumentTest, TheActionContextAllowsNodesByCategoryAndChainType) {
    Dlg dlg;
    FillGraph(dlg);
    Link<DlgNodeText>(dlg, 30, 0, 0, true)->mChainContextTypeID = Dlg::eChainUnspecified;
    Link<DlgNodeText>(dlg, 31, 0, 0, true)->mChainContextTypeID = Dlg::eChainData;
    Link<DlgNodeChore>(dlg, 40, 0, 41, true);
    Link<DlgNodeExit>(dlg, 41, 40, 0, false);
    dlg.RebuildTables();
    Handle<Dlg> handle = Cached("graph.dlog", dlg);
    DlgNodeChainContext* action = GetChainContext(Dlg::eChainAction);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetTypeID(), Dlg::eChainAction);
    EXPECT_TRUE(action->IsNodeAllowed(handle, Id(30)));
    EXPECT_FALSE(action->IsNodeAllowed(handle, Id(31)));
    EXPECT_TRUE(action->IsNodeAllowed(handle, Id(40)));
    EXPECT_FALSE(action->IsNodeAllowed(handle, Id(999)));
    EXPECT_FALSE(action->IsNodeAllowed(Handle<Dlg>(), Id(40)));
    EXPECT_TRUE(action->CanLinkNode(handle, Id(40), Id(30)));
    // Chore then text: the text is no action.
    EXPECT_FALSE(action->ValidateChain(handle, Id(21)));
    EXPECT_TRUE(action->ValidateChain(handle, Id(41)));
    EXPECT_TRUE(GetChainContext(Dlg::eChainData)->ValidateChain(handle, Id(31)));

    DlgNode* first = nullptr;
    EXPECT_TRUE(DlgNodeChainContext::GetFirstInChain(handle, Id(40), first));
    EXPECT_EQ(first->mDlgObjID, Id(40));
    EXPECT_TRUE(DlgNodeChainContext::GetFirstInChain(handle, Id(21), first));
    EXPECT_EQ(first->mDlgObjID, Id(20));

    // Criteria: the action ones pass every kind but text, the data ones text but not a chore.
    DlgNodeCriteria criteria;
    action->SetupCriteria(criteria, handle, Id(40));
    EXPECT_EQ(criteria.mClassFlags, Flags(0x0B));
    EXPECT_TRUE(criteria.Test(dlg.FindNode(Id(20))));
    EXPECT_FALSE(criteria.Test(dlg.FindNode(Id(21))));
    GetChainContext(Dlg::eChainData)->SetupCriteriaForLink(handle, Id(40), criteria);
    EXPECT_EQ(criteria.mClassFlags, Flags(0x0E));
    EXPECT_TRUE(criteria.Test(dlg.FindNode(Id(21))));
    EXPECT_FALSE(criteria.Test(dlg.FindNode(Id(20))));
}

TEST_F(DlgDocumentTest, TheUnspecifiedContextHandsQuestionsToTheChainsType) {
    Dlg dlg;
    FillGraph(dlg);
    Link<DlgNodeNotes>(dlg, 50, 0, 0, true);
    dlg.RebuildTables();
    Handle<Dlg> handle = Cached("unspecified.dlog", dlg);
    DlgNodeChainContext* unspecified = GetChainContext(Dlg::eChainUnspecified);
    ASSERT_NE(unspecified, nullptr);
    DlgNodeCriteria criteria;
    // The folder chain holds chores downstream of its start: an action chain.
    unspecified->SetupCriteria(criteria, handle, Id(21));
    EXPECT_EQ(criteria.mClassFlags, Flags(0x0B));
    unspecified->SetupCriteria(criteria, handle, Id(50));
    EXPECT_EQ(criteria.mClassFlags, Flags(0x0F));
    unspecified->SetupCriteria(criteria, Handle<Dlg>(), Id(21));
    EXPECT_EQ(criteria.mClassFlags, Flags(0x0F));
    EXPECT_TRUE(unspecified->ValidateChain(handle, Id(50)));
    EXPECT_TRUE(unspecified->IsNodeAllowed(handle, Id(50)));
    EXPECT_FALSE(unspecified->IsNodeAllowed(handle, Id(51)));

    EmptyDlgChainContextRegistry();
    EXPECT_EQ(GetChainContext(Dlg::eChainUnspecified), nullptr);
}

TEST_F(DlgDocumentTest, DocumentsWithExternalLinesFollowTheGameLanguage) {
    Dlg external;
    external.mName = "Intro.dlog";
    external.mFlags.Set(Dlg::eExternalLanguageDB);
    Dlg embedded;
    embedded.mName = "Other.dlog";
    Dlg::OnGameLanguageChanged("French");
    EXPECT_EQ(std::string(external.mhLangDB.GetObjectName()), "intro_french.landb");
    EXPECT_TRUE(embedded.mhLangDB.IsEmpty());
    EXPECT_EQ(Dlg::FindDlgForLanguageDB(&embedded.mLangDB), &embedded);
    LanguageDB unowned;
    EXPECT_EQ(Dlg::FindDlgForLanguageDB(&unowned), nullptr);
    {
        Dlg temporary;
        EXPECT_EQ(Dlg::FindDlgForLanguageDB(&temporary.mLangDB), &temporary);
    }
}

// A playing line's subtitle locks its "<id>.lang" record, and the record locks the dialog that
// holds it: a flush in the middle of the line leaves the dialog (and the record) in memory, and
// the dialog goes with the next flush once the line is over.
TEST_F(DlgDocumentTest, TheDialogOfAPlayingLineStaysLoadedUntilTheLineEnds) {
    const LanguageHooks saved = GetLanguageHooks();
    LanguageHooks hooks = saved;
    hooks.mpFindDatabaseOwner = &Dlg::FindCacheRecordForLanguageDB;
    SetLanguageHooks(hooks);

    auto* object = static_cast<Dlg*>(GetMetaClassDescription<Dlg>()->New());
    const std::uint32_t id = ComposeLanguageResID(1, 1, 3);
    object->mLangDB.mLanguageResources[id].mID = id;
    Handle<Dlg> dialog = mpCache->AddCachedObject<Dlg>("talk.dlog", object);
    HandleObjectInfo* record = dialog.GetObjectInfo();
    ASSERT_NE(record, nullptr);
    const std::string name = std::to_string(id) + ".lang";

    Ptr<PlaybackController> lane(new PlaybackController());
    auto subtitle = std::make_unique<Subtitle>();
    {
        // The lane plays the record itself: the subtitle's lock lands on a loaded record.
        Handle<LanguageRes> line{String(name.c_str())};
        ASSERT_EQ(line.GetObject(), &object->mLangDB.mLanguageResources[id]);
        subtitle->Display(lane.Get(), line);
    }
    EXPECT_EQ(record->GetLockCount(), 1);
    mpCache->FlushCache();
    ASSERT_TRUE(dialog.IsLoaded());
    EXPECT_EQ(dialog.GetObject(), object);
    EXPECT_EQ(subtitle->mhLanguageRes.GetObject(), &object->mLangDB.mLanguageResources[id]);

    // The line ends: its controller goes, and the subtitle with it.
    lane->Kill();
    subtitle.reset();
    EXPECT_EQ(record->GetLockCount(), 0);
    mpCache->FlushCache();
    EXPECT_FALSE(dialog.IsLoaded());
    lane = nullptr;
    PlaybackController::DeleteUnreferenced();
    SetLanguageHooks(saved);
}

TEST_F(DlgDocumentTest, CollectingLanguageProxiesReachesTheLinesOfEveryNodeThroughTheDocument) {
    Dlg dlg;
    FillGraph(dlg);
    auto* exchange = new DlgNodeExchange();
    exchange->mDlgObjID = Id(60);
    exchange->GetLineCollection().AddLine()->mLangResProxy.mID = 601;
    exchange->GetLineCollection().AddLine()->mLangResProxy.mID = 602;
    dlg.AddNode(exchange);

    // The text node (proxy id 0) counts too; a chore holds none.
    Set<LanguageResProxy*> proxies;
    EXPECT_EQ(dlg.FindNode(Id(21))->CollectLanguageResProxies(proxies), 1);
    EXPECT_EQ(dlg.FindNode(Id(20))->CollectLanguageResProxies(proxies), 0);
    EXPECT_EQ(proxies.size(), 1u);

    TypedObjectCollection found(GetMetaClassDescription<LanguageResProxy>());
    Meta::CollectTyped collect;
    collect.mpCollection = &found;
    collect.mpWanted = GetMetaClassDescription<LanguageResProxy>();
    EXPECT_EQ(Meta::PerformOperation(&dlg, GetMetaClassDescription<Dlg>(), nullptr, eMetaOpCollectTyped, &collect),
              eMetaOp_Succeed);
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < found.GetCount(); ++i)
        ids.push_back(static_cast<LanguageResProxy*>(found.GetItem(i))->mID);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0, 601, 602}));

    String name("renamed.dlog");
    EXPECT_EQ(Meta::PerformOperation(&dlg, GetMetaClassDescription<Dlg>(), nullptr, eMetaOpSetObjectName, &name),
              eMetaOp_Succeed);
    EXPECT_EQ(dlg.mName, "renamed.dlog");
}
