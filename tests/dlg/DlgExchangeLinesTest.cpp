// An exchange's line and note collections: made on first use, stored after the node's members
// only when they hold something, purged entries, and the line collection's map.
#include "DlgTestSupport.h"
#include "dlg/data/DlgDataHooks.h"
#include "dlg/data/DlgLine.h"
#include "dlg/data/DlgNodeExchange.h"
#include "meta/Meta.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class DlgExchangeLinesTest : public testing::Test {
protected:
    void SetUp() override { RegisterDlgDataTypes(); }

    static void AddEntry(DlgNodeExchange& exchange, int id, int type) {
        DlgNodeExchange::Entry* entry = exchange.mEntries.AddNewElement();
        entry->mID = id;
        entry->mType = type;
    }
    static std::vector<std::pair<int, int>> Entries(const DlgNodeExchange& exchange) {
        std::vector<std::pair<int, int>> out;
        for (const DlgNodeExchange::Entry& e : exchange.mEntries)
            out.emplace_back(e.mID, e.mType);
        return out;
    }
    // Two lines (proxies 501, 502), one note named "hint", entries [line 1, note 1, line 2].
    static void Fill(DlgNodeExchange& exchange) {
        DlgLineCollection& lines = exchange.GetLineCollection();
        lines.AddLine()->mLangResProxy.mID = 501;
        lines.AddLine()->mLangResProxy.mID = 502;
        Note* note = nullptr;
        exchange.GetNoteCollection().AddNote(&note);
        note->mName = "hint";
        AddEntry(exchange, 1, DlgNodeExchange::Entry::eLine);
        AddEntry(exchange, 1, DlgNodeExchange::Entry::eNote);
        AddEntry(exchange, 2, DlgNodeExchange::Entry::eLine);
    }

    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
    ObjectStreams mStreams;
};

constexpr int eLine = DlgNodeExchange::Entry::eLine;
constexpr int eNote = DlgNodeExchange::Entry::eNote;

} // namespace

TEST_F(DlgExchangeLinesTest, CollectionsReadBackAfterTheMembersWithTheirBits) {
    DlgNodeExchange stored;
    Fill(stored);
    EXPECT_EQ(stored.mFlags, Flags(DlgNodeExchange::eHasNotes | DlgNodeExchange::eHasLines));
    const ObjectStreams::Written written = mStreams.Write(stored);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    // The line collection closes the stream: its next id, then the two lines in its map.
    const std::string& body = written.mFile.mBody;
    EXPECT_EQ(body.substr(body.size() - 4), LE32(502));

    DlgNodeExchange read;
    const ObjectStreams::Read reading = mStreams.ReadBack(read, written);
    ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(reading.mConsumed, body.size());
    ASSERT_TRUE(read.HasLineCollection());
    ASSERT_TRUE(read.HasNoteCollection());
    EXPECT_EQ(read.GetLine(2)->mLangResProxy.mID, 502u);
    EXPECT_EQ(read.GetLine(2)->miUniqueID, 2);
    EXPECT_EQ(read.GetLineCollection().miNextUniqueID, 3);
    ASSERT_TRUE(read.GetNote(1));
    EXPECT_EQ(read.GetNote(1)->mName, "hint");
    EXPECT_EQ(Entries(read), (std::vector<std::pair<int, int>>{{1, eLine}, {1, eNote}, {2, eLine}}));

    // A copy owns copies: destroying the source leaves the copy's lines (the sanitiser checks).
    auto source = std::make_unique<DlgNodeExchange>(read);
    DlgNodeExchange copy(*source);
    source.reset();
    EXPECT_EQ(copy.GetLine(1)->mLangResProxy.mID, 501u);
    EXPECT_EQ(copy.GetNote(1)->mName, "hint");
}

TEST_F(DlgExchangeLinesTest, EmptyCollectionsAreDroppedWithTheirEntriesAndBits) {
    struct Case {
        const char* mpWhat;
        bool mbEmptyLines;
        bool mbEmptyNotes;
        std::vector<std::pair<int, int>> mKept;
        std::uint32_t mBits;
    };
    const Case cases[] = {
        {"empty lines", true, false, {{1, eNote}, {7, 3}}, DlgNodeExchange::eHasNotes},
        {"empty notes", false, true, {{1, eLine}, {2, eLine}, {7, 3}}, DlgNodeExchange::eHasLines},
        {"both empty", true, true, {{7, 3}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpWhat);
        DlgNodeExchange exchange;
        Fill(exchange);
        AddEntry(exchange, 7, 3);
        if (c.mbEmptyLines)
            exchange.ClearLines(false);
        if (c.mbEmptyNotes)
            exchange.ClearNotes(false);
        const ObjectStreams::Written written = mStreams.Write(exchange);
        ASSERT_EQ(written.mResult, eMetaOp_Succeed);
        EXPECT_EQ(exchange.mFlags, Flags(c.mBits));
        EXPECT_EQ(Entries(exchange), c.mKept);
        EXPECT_EQ(exchange.HasLineCollection(), !c.mbEmptyLines);
        DlgNodeExchange read;
        ASSERT_EQ(mStreams.ReadBack(read, written).mResult, eMetaOp_Succeed);
        EXPECT_EQ(read.HasLineCollection(), !c.mbEmptyLines);
        EXPECT_EQ(read.HasNoteCollection(), !c.mbEmptyNotes);
    }
}

TEST_F(DlgExchangeLinesTest, AskingForALineMakesTheCollectionUntilTheNextSave) {
    DlgNodeExchange exchange;
    Set<LanguageResProxy*> proxies;
    EXPECT_EQ(exchange.CollectLanguageResProxies(proxies), 0);
    EXPECT_FALSE(exchange.HasLineCollection());
    EXPECT_EQ(exchange.GetLine(4), nullptr);
    EXPECT_TRUE(exchange.HasLineCollection());
    EXPECT_TRUE(exchange.mFlags.Test(DlgNodeExchange::eHasLines));
    ASSERT_EQ(mStreams.Write(exchange).mResult, eMetaOp_Succeed);
    EXPECT_FALSE(exchange.HasLineCollection());
    EXPECT_FALSE(exchange.mFlags.Test(DlgNodeExchange::eHasLines));

    DlgNodeExchange filled;
    Fill(filled);
    EXPECT_EQ(filled.CollectLanguageResProxies(proxies), 2);
    EXPECT_EQ(proxies.size(), 2u);
    EXPECT_TRUE(proxies.count(&filled.GetLine(1)->mLangResProxy));
}

TEST_F(DlgExchangeLinesTest, PurgingDropsOnlyEntriesWhoseLineOrNoteIsGone) {
    DlgNodeExchange exchange;
    exchange.GetLineCollection().mLines[2].miUniqueID = 2;
    AddEntry(exchange, 1, eLine);
    AddEntry(exchange, 2, eLine);
    AddEntry(exchange, 1, eNote); // no note collection at all
    AddEntry(exchange, 5, 9);
    exchange.PurgeDanglingEntries();
    EXPECT_EQ(Entries(exchange), (std::vector<std::pair<int, int>>{{2, eLine}, {5, 9}}));

    // Clearing without deleting keeps the collection, empties it and purges.
    exchange.ClearLines(false);
    EXPECT_TRUE(exchange.HasLineCollection());
    EXPECT_EQ(Entries(exchange), (std::vector<std::pair<int, int>>{{5, 9}}));
    EXPECT_EQ(exchange.GetLineCollection().miNextUniqueID, 1);
}

TEST_F(DlgExchangeLinesTest, ALineCollectionMapReadsRepeatedKeysAsTheLastAndKeepsItsNextId) {
    // Generator (next id 9), then the map: count 2, key 3 twice with proxies 30 and 31.
    const auto storedLine = [](int id, std::uint32_t proxy) { return LE32(3) + Block(LE32(id)) + Block(LE32(proxy)); };
    const std::string twice = Block(LE32(9)) + Block(LE32(2) + storedLine(3, 30) + storedLine(3, 31));
    // A written collection with a line gives the class table that lists DlgLine's layout.
    DlgLineCollection sample;
    sample.AddLine()->mLangResProxy.mID = 77;
    const ObjectStreams::Written shape = mStreams.Write(sample);
    ASSERT_EQ(shape.mFile.mBody, Block(LE32(2)) + Block(LE32(1) + LE32(1) + Block(LE32(1)) + Block(LE32(77))));
    DlgLineCollection read;
    ObjectStreams::Read reading = mStreams.ReadInto(read, twice, shape.mFile.mClasses);
    ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
    ASSERT_EQ(read.GetNumberOfElements(), 1);
    EXPECT_EQ(read.GetLine(3)->mLangResProxy.mID, 31u);
    EXPECT_EQ(read.miNextUniqueID, 9);

    DlgLineCollection none;
    reading = mStreams.ReadInto(none, Block(LE32(9)) + Block(LE32(0)), shape.mFile.mClasses);
    ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(none.GetNumberOfElements(), 0);
    EXPECT_EQ(none.miNextUniqueID, 9);
    EXPECT_EQ(none.GetLine(1), nullptr);

    read.Clear();
    EXPECT_EQ(read.GetLine(3), nullptr);
    EXPECT_EQ(read.miNextUniqueID, 1);
}

TEST_F(DlgExchangeLinesTest, LineMapsAreEquivalentOnlyWithTheSameLines) {
    MetaClassDescription* mapType = GetMetaClassDescription<Map<int, DlgLine>>();
    const auto equivalent = [&](Map<int, DlgLine>& a, Map<int, DlgLine>& b) {
        Meta::Equivalence eq;
        eq.mpOther = &b;
        Meta::PerformOperation(&a, mapType, nullptr, eMetaOpEquivalence, &eq);
        return eq.mbEqual;
    };
    DlgLineCollection a;
    a.AddLine()->mLangResProxy.mID = 7;
    a.AddLine()->mLangResProxy.mID = 8;
    DlgLineCollection same(a);
    EXPECT_TRUE(equivalent(a.mLines, same.mLines));
    DlgLineCollection longer(a);
    longer.AddLine();
    EXPECT_FALSE(equivalent(a.mLines, longer.mLines));
    DlgLineCollection differs(a);
    differs.GetLine(2)->mLangResProxy.mID = 9;
    EXPECT_FALSE(equivalent(a.mLines, differs.mLines));
}

TEST_F(DlgExchangeLinesTest, ANoteCountTheDataCannotHoldFailsTheRead) {
    DlgNodeExchange stored;
    Fill(stored);
    stored.ClearLines(true);
    const ObjectStreams::Written written = mStreams.Write(stored);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    std::string damaged = written.mFile.mBody;
    // The note count follows the map's one key.
    const std::size_t at = damaged.find(LE32(1) + LE32(1) + LE32(1));
    ASSERT_NE(at, std::string::npos);
    damaged.replace(at + 8, 4, LE32(0x10000000));
    ConsoleRecorder console;
    DlgNodeExchange read;
    const ObjectStreams::Read reading = mStreams.ReadInto(read, damaged, written.mFile.mClasses);
    EXPECT_EQ(reading.mResult, eMetaOp_Fail);
    EXPECT_NE(reading.mErrorFlags, 0u);
    EXPECT_FALSE(console.Lines().empty());
}
