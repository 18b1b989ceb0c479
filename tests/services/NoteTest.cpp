#include "services/Note.h"

#include "core/math/Rect.h"
#include "meta/MathTypes.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "meta/UIDTypes.h"
#include "propertyset/MainPrefs.h"
#include "propertyset/PropertySet.h"
#include "resources/DirectoryWin32.h"
#include "resources/FileSysBase.h"
#include "services/DateStampType.h"
#include "services/ServicesHooks.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

// The registry freed first, so only the services' registration can put the note's extension in
// it.
TEST(NoteRegistration, TheNoteExtensionIsKnownOnceTheServicesTypesAreRegistered) {
    MetaClassDescription::FreeAll();
    EXPECT_EQ(MetaClassDescription::FindByExtension("note"), nullptr);
    RegisterServicesTypes();
    MetaClassDescription* found = MetaClassDescription::FindByExtension("note");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->mpTypeInfoName, "class Note");
    EXPECT_EQ(found, GetMetaClassDescription<Note>());
    EXPECT_EQ(MetaClassDescription::FindByExtension("NOTE"), found);
}

namespace {

// A fixed stamp and its ten stored bytes.
DateStamp Stamp() {
    DateStamp stamp;
    stamp.mSec = 5;
    stamp.mMin = 6;
    stamp.mHour = 7;
    stamp.mMday = 8;
    stamp.mMon = 9;
    stamp.mYear = 110;
    stamp.mWday = 3;
    stamp.mYday = 0x0123;
    stamp.mIsdst = 0;
    return stamp;
}
const std::string kStampBytes("\x05\x06\x07\x08\x09\x6E\x03\x23\x01\x00", 10);

Note::Entry* AddEntry(Note& note, const char* author, const char* category, const char* text) {
    Note::Entry* entry = note.AddEntry();
    entry->mAuthor = author;
    entry->mCategory = category;
    entry->mText = text;
    entry->mStamp = Stamp();
    return entry;
}

std::string StoredEntry(int id, const std::string& author, const std::string& category, const std::string& text) {
    return Block(LE32(static_cast<std::uint32_t>(id))) + Block(Text(author)) + Block(kStampBytes) +
           Block(Text(category)) + Block(Text(text));
}

struct EntryView {
    int mID;
    std::string mAuthor;
    std::string mCategory;
    std::string mText;
    bool operator==(const EntryView&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const EntryView& e) {
        return out << "{" << e.mID << ", " << e.mAuthor << ", " << e.mCategory << ", " << e.mText << "}";
    }
};

std::vector<EntryView> Entries(const Note& note) {
    std::vector<EntryView> entries;
    for (const Ptr<Note::Entry>& e : note.mEntries)
        entries.push_back({e->miUniqueID, std::string(e->mAuthor), std::string(e->mCategory), std::string(e->mText)});
    return entries;
}

// A note named "Fred", id 7, with two entries (ids 1 and 2); the generator's next id is 3.
Note MakeFred() {
    Note note;
    note.mName = "Fred";
    note.miUniqueID = 7;
    AddEntry(note, "Ann", "Plot", "Hi");
    AddEntry(note, "", "", "x");
    return note;
}

const std::string kFredBody = Block(LE32(3)) + Block(LE32(7)) + Block(Text("Fred")) + LE32(2) +
                              StoredEntry(1, "Ann", "Plot", "Hi") + StoredEntry(2, "", "", "x");

class NoteTest : public testing::Test {
protected:
    ObjectStreams mStreams;
};

} // namespace

TEST(NoteDescriptions, NamesHashesMembersAndOperations) {
    struct Case {
        MetaClassDescription* mpDescription;
        const char* mName;
        const char* mNormalised;
        const char* mpExt;
        std::vector<MemberInfo> mMembers;
        std::vector<int> mOperations;
    };
    const Case cases[] = {
        {GetMetaClassDescription<Note>(),
         "class Note",
         "Note",
         "note",
         {{"Baseclass_UID::Generator", "UID::Generator", 0x10},
          {"Baseclass_UID::Owner", "UID::Owner", 0x10},
          {"mEntries", "DCArray<Ptr<Note::Entry>>", 0x1},
          {"mName", "String", 0}},
         {20, 4, 32}},
        {GetMetaClassDescription<Note::Entry>(),
         "class Note::Entry",
         "Note::Entry",
         nullptr,
         {{"Baseclass_UID::Owner", "UID::Owner", 0x10},
          {"mAuthor", "String", 0},
          {"mStamp", "DateStamp", 0},
          {"mCategory", "String", 0},
          {"mText", "String", 0}},
         {}},
        {GetMetaClassDescription<DateStamp>(),
         "class DateStamp",
         "DateStamp",
         nullptr,
         {{"mSec", "unsignedchar", 0},
          {"mMin", "unsignedchar", 0},
          {"mHour", "unsignedchar", 0},
          {"mMday", "unsignedchar", 0},
          {"mMon", "unsignedchar", 0},
          {"mYear", "unsignedchar", 0},
          {"mWday", "unsignedchar", 0},
          {"mYday", "unsignedshort", 0},
          {"mIsdst", "unsignedchar", 0}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        MetaClassDescription* d = c.mpDescription;
        EXPECT_STREQ(d->mpTypeInfoName, c.mName);
        EXPECT_EQ(d->mHash, Symbol(c.mNormalised).GetCRC());
        EXPECT_EQ(d->mFlags & ~kMetaClassInitialized, 0u);
        if (c.mpExt == nullptr)
            EXPECT_EQ(d->mpExt, nullptr);
        else
            EXPECT_STREQ(d->mpExt, c.mpExt);
        EXPECT_EQ(MembersOf(d), c.mMembers);
        EXPECT_EQ(OperationsOf(d), c.mOperations);
    }
}

TEST(NoteDescriptions, MembersLieAtTheirFieldsAndBases) {
    Note note;
    MetaClassDescription* d = GetMetaClassDescription<Note>();
    const auto* start = reinterpret_cast<const char*>(&note);
    EXPECT_EQ(d->FindMember(String("Baseclass_UID::Owner"))->mOffset,
              reinterpret_cast<const char*>(static_cast<UID::Owner*>(&note)) - start);
    EXPECT_EQ(d->FindMember(String("Baseclass_UID::Generator"))->mOffset,
              reinterpret_cast<const char*>(static_cast<UID::Generator*>(&note)) - start);
    EXPECT_EQ(d->FindMember(String("mName"))->mOffset, reinterpret_cast<const char*>(&note.mName) - start);
}

TEST(NoteDescriptions, TypedEntriesMakeEmptyNotesThatCannotNameADerivedType) {
    MetaClassDescription* d = GetMetaClassDescription<Note>();
    EXPECT_EQ(d->mpTypedEntries->mpCastToConcreteObject, nullptr);
    auto* made = static_cast<Note*>(d->New());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->miNextUniqueID, 1);
    EXPECT_EQ(made->miUniqueID, -1);
    EXPECT_TRUE(made->mEntries.IsEmpty());
    EXPECT_TRUE(made->mName.empty());
    AddEntry(*made, "a", "b", "c");
    d->Delete(made); // deletes the entry with it, or the leak checker complains
}

TEST(NoteDescriptions, OperationsFourAndThirtyTwoSucceedAndChangeNothing) {
    Note note = MakeFred();
    for (MetaOperationId id : {eMetaOpReserved4, eMetaOpReserved32}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Meta::PerformOperation(&note, GetMetaClassDescription<Note>(), nullptr, id, nullptr),
                  eMetaOp_Succeed);
    }
    EXPECT_EQ(Entries(note).size(), 2u);
}

TEST_F(NoteTest, IsStoredAsItsMembersThenTheEntryCountAndEachEntry) {
    Note note = MakeFred();
    const ObjectStreams::Written written = mStreams.Write(note);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, kFredBody);
    const std::vector<StreamClass>& classes = written.mFile.mClasses;
    for (MetaClassDescription* listed : {GetMetaClassDescription<Note>(), GetMetaClassDescription<Note::Entry>(),
                                         GetMetaClassDescription<DateStamp>()}) {
        SCOPED_TRACE(listed->mpTypeInfoName);
        EXPECT_TRUE(std::find(classes.begin(), classes.end(), CurrentClass(listed)) != classes.end());
    }
}

TEST_F(NoteTest, ReadsBackItsNameIdsEntriesAndNextId) {
    Note note = MakeFred();
    Note back;
    const ObjectStreams::Read read = mStreams.ReadBack(back, mStreams.Write(note));
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    EXPECT_EQ(read.mConsumed, kFredBody.size());
    EXPECT_EQ(back.mName, "Fred");
    EXPECT_EQ(back.miUniqueID, 7);
    EXPECT_EQ(back.miNextUniqueID, 3);
    EXPECT_EQ(Entries(back), Entries(note));
    ASSERT_EQ(back.mEntries.GetSize(), 2);
    EXPECT_EQ(back.mEntries[0]->mStamp.mYday, 0x0123);
    EXPECT_EQ(back.mEntries[0]->mStamp.mYear, 110);
}

TEST_F(NoteTest, NewEntriesContinueFromTheStoredNextIdNotFromTheHighestEntryId) {
    // Entries 2 and 5, next id 10: reading must not leave the provisional ids' count behind.
    const std::string body = Block(LE32(10)) + Block(LE32(1)) + Block(Text("n")) + LE32(2) +
                             StoredEntry(2, "a", "", "") + StoredEntry(5, "b", "", "");
    Note note;
    const std::vector<StreamClass> classes = {
        CurrentClass(GetMetaClassDescription<Note>()), CurrentClass(GetMetaClassDescription<UID::Generator>()),
        CurrentClass(GetMetaClassDescription<UID::Owner>()), CurrentClass(GetMetaClassDescription<Note::Entry>()),
        CurrentClass(GetMetaClassDescription<DateStamp>())};
    EXPECT_EQ(mStreams.ReadInto(note, body, classes).mResult, eMetaOp_Succeed);
    EXPECT_EQ(note.miNextUniqueID, 10);
    EXPECT_EQ(Entries(note), (std::vector<EntryView>{{2, "a", "", ""}, {5, "b", "", ""}}));
    EXPECT_EQ(note.AddEntry()->miUniqueID, 10);
    EXPECT_EQ(note.miNextUniqueID, 11);
}

TEST_F(NoteTest, ANoteFileNamesItsNoteUnlessTheNamesDifferOnlyInCase) {
    struct Case {
        const char* mFile;
        const char* mStoredName;
        const char* mExpectedName;
        bool mbWarns;
    };
    const Case cases[] = {
        {"Fred.note", "fred", "fred", false},   // same but for letter case: kept
        {"Fred.note", "Other", "Fred", true},   // differs: the file's name wins
        {"Fred.NOTE", "Other", "Fred", true},   // the extension is matched ignoring case
        {"Fred.dlog", "Other", "Other", false}, // a note inside another resource keeps its name
        {"Fred", "Other", "Other", false},
    };
    Note stored = MakeFred();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFile);
        stored.mName = c.mStoredName;
        const ObjectStreams::Written written = mStreams.Write(stored);
        ConsoleRecorder console;
        Note back;
        EXPECT_EQ(mStreams.ReadBack(back, written, c.mFile).mResult, eMetaOp_Succeed);
        EXPECT_EQ(back.mName, c.mExpectedName);
        std::vector<ConsoleLine> expected;
        if (c.mbWarns)
            expected.push_back({0, "",
                                std::string("Warning, serialized note \"mem/") + c.mFile +
                                    "\" has incorrect internal name.  Updating... "});
        EXPECT_EQ(console.Lines(), expected);
        EXPECT_EQ(Entries(back).size(), 2u);
    }
}

TEST_F(NoteTest, AnEntryCountBeyondTheDataFailsBeforeMakingEntries) {
    const std::vector<StreamClass> classes = {CurrentClass(GetMetaClassDescription<Note>()),
                                              CurrentClass(GetMetaClassDescription<UID::Generator>()),
                                              CurrentClass(GetMetaClassDescription<UID::Owner>())};
    const std::string members = Block(LE32(4)) + Block(LE32(1)) + Block(Text("n"));
    for (std::uint32_t count : {0xFFFFFFFFu, 0x7FFFFFFFu, 2u}) {
        SCOPED_TRACE(count);
        ConsoleRecorder console;
        Note note;
        // Room for one entry's bare minimum at most.
        const ObjectStreams::Read read =
            mStreams.ReadInto(note, members + LE32(count) + std::string(20, '\0'), classes);
        EXPECT_EQ(read.mResult, eMetaOp_Fail);
        EXPECT_NE(read.mErrorFlags & kMetaStreamErrorFailed, 0u);
        EXPECT_TRUE(note.mEntries.IsEmpty());
        ASSERT_EQ(console.Lines().size(), 1u);
        EXPECT_EQ(console.Lines()[0].channel, "FileSystem");
        EXPECT_NE(console.Lines()[0].text.find("a note of " + std::to_string(count) + " entries"), std::string::npos);
    }
}

TEST_F(NoteTest, AnEntryCutShortFailsTheReadAndKeepsWhatWasWhole) {
    const std::string whole = StoredEntry(1, "a", "b", "c");
    const std::string body = Block(LE32(3)) + Block(LE32(1)) + Block(Text("n")) + LE32(2) + whole +
                             StoredEntry(2, "author", "category", "text").substr(0, 30);
    Note note;
    ConsoleRecorder console;
    const std::vector<StreamClass> classes = {
        CurrentClass(GetMetaClassDescription<Note>()), CurrentClass(GetMetaClassDescription<UID::Generator>()),
        CurrentClass(GetMetaClassDescription<UID::Owner>()), CurrentClass(GetMetaClassDescription<Note::Entry>()),
        CurrentClass(GetMetaClassDescription<DateStamp>())};
    const ObjectStreams::Read read = mStreams.ReadInto(note, body, classes);
    EXPECT_EQ(read.mResult, eMetaOp_Fail);
    EXPECT_NE(read.mErrorFlags & kMetaStreamErrorFailed, 0u);
    ASSERT_GE(note.mEntries.GetSize(), 1);
    EXPECT_EQ(Entries(note)[0], (EntryView{1, "a", "b", "c"}));
    EXPECT_EQ(note.miNextUniqueID, 3);
}

TEST(NoteCopy, ACopyHasEntriesOfItsOwnWithTheSameIdsAndContents) {
    auto original = std::make_unique<Note>(MakeFred());
    Note copy(*original);
    EXPECT_EQ(copy.mName, "Fred");
    EXPECT_EQ(copy.miUniqueID, 7);
    EXPECT_EQ(copy.miNextUniqueID, 3);
    EXPECT_EQ(Entries(copy), Entries(*original));
    for (int i = 0; i < copy.mEntries.GetSize(); ++i)
        EXPECT_NE(copy.mEntries[i].Get(), original->mEntries[i].Get());
    original.reset(); // frees only its own entries: the copy's are read below
    EXPECT_EQ(Entries(copy), (std::vector<EntryView>{{1, "Ann", "Plot", "Hi"}, {2, "", "", "x"}}));
}

TEST(NoteCopy, TheTypesCopyConstructCopiesTheEntries) {
    Note original = MakeFred();
    MetaClassDescription* d = GetMetaClassDescription<Note>();
    alignas(Note) unsigned char memory[sizeof(Note)];
    d->CopyConstruct(memory, &original);
    auto* copy = reinterpret_cast<Note*>(memory);
    EXPECT_EQ(Entries(*copy), Entries(original));
    EXPECT_NE(copy->mEntries[0].Get(), original.mEntries[0].Get());
    d->Destroy(copy);
}

TEST(NoteCopy, AssignmentReplacesTheEntriesAndSelfAssignmentKeepsThem) {
    Note target;
    target.mName = "old";
    AddEntry(target, "gone", "", "");
    AddEntry(target, "gone too", "", "");
    const Note source = MakeFred();
    target = source;
    EXPECT_EQ(target.mName, "Fred");
    EXPECT_EQ(target.miUniqueID, 7);
    EXPECT_EQ(target.miNextUniqueID, 3);
    EXPECT_EQ(Entries(target), Entries(source));

    Note& alias = target;
    target = alias;
    EXPECT_EQ(Entries(target), Entries(source));
}

TEST(NoteEntries, AddingGivesTheNextIdAndTheCurrentTime) {
    Note note;
    note.miNextUniqueID = 4;
    Note::Entry* entry = note.AddEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->miUniqueID, 4);
    EXPECT_EQ(note.miNextUniqueID, 5);
    EXPECT_TRUE(entry->mAuthor.empty());
    EXPECT_LT(std::abs(DateStamp().SecondsSince(entry->mStamp)), 5.0);
    EXPECT_EQ(note.GetEntry(4).Get(), entry);
}

TEST(NoteEntries, RemovingTheMiddleOfThreeKeepsTheOthersInOrder) {
    Note note;
    AddEntry(note, "first", "", "");
    AddEntry(note, "second", "", "");
    AddEntry(note, "third", "", "");
    note.RemoveEntry(2);
    EXPECT_EQ(Entries(note), (std::vector<EntryView>{{1, "first", "", ""}, {3, "third", "", ""}}));
    EXPECT_EQ(note.GetEntry(2).Get(), nullptr);
    note.RemoveEntry(42); // no such id: nothing happens
    EXPECT_EQ(note.mEntries.GetSize(), 2);
}

TEST(NoteEntries, ClearingDeletesEveryEntryAndAnEmptyNoteStaysEmpty) {
    Note note;
    note.ClearEntries();
    EXPECT_TRUE(note.mEntries.IsEmpty());
    AddEntry(note, "a", "", "");
    AddEntry(note, "b", "", "");
    note.ClearEntries();
    EXPECT_TRUE(note.mEntries.IsEmpty());
    EXPECT_EQ(note.miNextUniqueID, 3); // ids already given stay given
}

TEST(NoteEntries, ANewEntryIsWrittenByTheMainPreferencesUserFoundInAParent) {
    PropertySet parent;
    parent.SetKeyValue<String>(Symbol(Note::kUserNameKey), String("Ann"), true);
    PropertySet prefs;
    Handle<PropertySet> parentHandle = parent.GetHandle();
    prefs.AddParent(parentHandle, false);
    Handle<PropertySet> prefsHandle = prefs.GetHandle();

    Note note;
    SetMainPrefs(&prefsHandle);
    Note::Entry* byAnn = note.AddEntry();
    prefs.SetKeyValue<String>(Symbol(Note::kUserNameKey), String("Bob"), true);
    Note::Entry* byBob = note.AddEntry();
    SetMainPrefs(nullptr);
    Note::Entry* byNobody = note.AddEntry();

    ASSERT_NE(byAnn, nullptr);
    ASSERT_NE(byBob, nullptr);
    ASSERT_NE(byNobody, nullptr);
    EXPECT_EQ(std::string(byAnn->mAuthor), "Ann");
    EXPECT_EQ(std::string(byBob->mAuthor), "Bob");
    EXPECT_TRUE(byNobody->mAuthor.empty()) << "without preferences";
}

namespace {

// A tool root on disk, mounted.
class NoteToolPrefsTest : public testing::Test {
protected:
    NoteToolPrefsTest() {
        std::filesystem::create_directory(mFolder / "tool");
        mTool = std::make_unique<DirectoryWin32>(String(mFolder / "tool/"), true);
    }
    void Mount() {
        mFileSystem.SetDirectory(FileSysBase::kRootTool, mTool.get());
        mFileSystem.AddDirectory(mTool.get(), true);
    }

    TestTempFolder mFolder;
    FileSysBase mFileSystem;
    std::unique_ptr<DirectoryWin32> mTool;
    ConsoleRecorder mConsole;
};

} // namespace

TEST_F(NoteToolPrefsTest, TheEditorDefaultsAreWrittenToTheToolFolderAndLeftReadOnly) {
    EXPECT_FALSE(CreateNoteToolPrefs()) << "without a tool folder";
    EXPECT_TRUE(mConsole.HasLine(0, "Error: there is no tool folder to hold \"tool_note.prop\""));
    Mount();
    for (int write = 0; write < 2; ++write) {
        SCOPED_TRACE(write == 0 ? "made" : "replaced while read-only");
        ASSERT_TRUE(CreateNoteToolPrefs());
        const std::string path = mFolder / "tool/Preferences/tool_note.prop";
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & S_IWUSR, 0u);

        PropertySet file;
        MetaStream stream;
        ASSERT_TRUE(stream.Open("tool_note.prop", MetaStream::eModeRead));
        ASSERT_NE(Meta::PerformSerialize(&file, GetMetaClassDescription<PropertySet>(), nullptr, stream), eMetaOp_Fail);
        stream.Close();
        String user("x");
        String category("x");
        bool filter = true;
        Rect position;
        EXPECT_TRUE(file.GetKeyValue<String>(Symbol("Note User Name"), user, false));
        EXPECT_TRUE(file.GetKeyValue<String>(Symbol("Note Current Category"), category, false));
        EXPECT_TRUE(file.GetKeyValue<bool>(Symbol("Note Filter By Category"), filter, false));
        EXPECT_TRUE(file.GetKeyValue<Rect>(Symbol("Note Editor Position"), position, false));
        EXPECT_TRUE(user.empty());
        EXPECT_TRUE(category.empty());
        EXPECT_FALSE(filter);
        EXPECT_EQ(position, (Rect{100, 600, 100, 450}));
    }
}
