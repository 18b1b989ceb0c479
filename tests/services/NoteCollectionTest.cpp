// The notes of a dialog exchange: ids from the collection, owned notes, and the stored form
// (the map's keys, then the notes themselves).
#include "services/NoteCollection.h"

#include "services/ServicesHooks.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class NoteCollectionTest : public testing::Test {
protected:
    void SetUp() override { RegisterServicesTypes(); }

    // Notes 1 "clue" (an entry in category "Puzzles") and 2 "todo"; next id 3.
    static void Fill(NoteCollection& notes) {
        Note* clue = nullptr;
        EXPECT_EQ(notes.AddNote(&clue), 1);
        clue->mName = "clue";
        auto* entry = new Note::Entry(*clue);
        entry->mCategory = "Puzzles";
        entry->mText = "under the lamp";
        clue->mEntries.AppendElement(entry);
        Note* todo = nullptr;
        EXPECT_EQ(notes.AddNote(&todo), 2);
        todo->mName = "todo";
    }

    ObjectStreams mStreams;
};

} // namespace

TEST_F(NoteCollectionTest, NotesAreFiledUnderTheCollectionsIdsAndOwned) {
    NoteCollection notes;
    Fill(notes);
    EXPECT_EQ(notes.GetNote(1)->miUniqueID, 1);
    EXPECT_EQ(notes.GetNote(2)->mName, "todo");
    EXPECT_FALSE(notes.GetNote(3));
    EXPECT_TRUE(notes.HasNoteInCategory("puzzles"));
    EXPECT_FALSE(notes.HasNoteInCategory("Mail"));
    Set<int> ids;
    ids.insert(99);
    notes.CollectNoteIDs(ids, true);
    EXPECT_EQ(ids, (Set<int>{1, 2}));

    // Copies own copies: the source may go first.
    auto source = std::make_unique<NoteCollection>(notes);
    NoteCollection copy;
    copy.CopyFrom(*source);
    source.reset();
    EXPECT_EQ(copy.GetNote(1)->mEntries.GetSize(), 1);
    EXPECT_EQ(copy.miNextUniqueID, 3);

    EXPECT_TRUE(notes.RemoveNote(1));
    EXPECT_FALSE(notes.RemoveNote(1));
    EXPECT_EQ(notes.GetNumberOfElements(), 1);
    notes.Clear();
    EXPECT_EQ(notes.GetNumberOfElements(), 0);
}

TEST_F(NoteCollectionTest, AStoredCollectionReadsBackItsNotesUnderTheirOwnIds) {
    NoteCollection stored;
    Fill(stored);
    const ObjectStreams::Written written = mStreams.Write(stored);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    // The generator, the map's count and keys (its notes store nothing there), the note count.
    EXPECT_EQ(written.mFile.mBody.substr(0, 28), Block(LE32(3)) + Block(LE32(2) + LE32(1) + LE32(2)) + LE32(2));

    NoteCollection read;
    Note* old = nullptr;
    read.AddNote(&old); // replaced by the read
    const ObjectStreams::Read reading = mStreams.ReadBack(read, written);
    ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(reading.mConsumed, written.mFile.mBody.size());
    EXPECT_EQ(read.GetNumberOfElements(), 2);
    EXPECT_EQ(read.GetNote(1)->mName, "clue");
    EXPECT_EQ(read.GetNote(1)->mEntries.GetSize(), 1);
    EXPECT_EQ(read.GetNote(2)->mName, "todo");
    EXPECT_EQ(read.miNextUniqueID, 3);
}

TEST_F(NoteCollectionTest, CountsTheDataCannotHoldFailTheReadAndKeepNothing) {
    NoteCollection stored;
    Fill(stored);
    const ObjectStreams::Written written = mStreams.Write(stored);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    struct Case {
        const char* mpWhat;
        std::size_t mAt;
        std::string mBytes;
    };
    const Case cases[] = {
        {"note count beyond the data", 24, LE32(100000)},
        {"negative note count", 24, LE32(0xFFFFFFFFu)},
        {"key count beyond the data", 12, LE32(0x7FFFFFFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpWhat);
        std::string damaged = written.mFile.mBody;
        damaged.replace(c.mAt, c.mBytes.size(), c.mBytes);
        ConsoleRecorder console;
        NoteCollection read;
        const ObjectStreams::Read reading = mStreams.ReadInto(read, damaged, written.mFile.mClasses);
        EXPECT_EQ(reading.mResult, eMetaOp_Fail);
        EXPECT_NE(reading.mErrorFlags, 0u);
        EXPECT_FALSE(console.Lines().empty());
    }
    // Cut short inside the second note.
    NoteCollection cut;
    ConsoleRecorder console;
    const std::string& body = written.mFile.mBody;
    EXPECT_EQ(mStreams.ReadInto(cut, body.substr(0, body.size() - 3), written.mFile.mClasses).mResult, eMetaOp_Fail);
}
