#include "core/Console.h"

#include "core/FunctionBase.h"
#include "core/TextBuffer.h"
#include "platform/DebugOutput.h"
#include "testsupport/PrintString.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <locale>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Record {
    int listener;
    std::string text;
    int length;
    int level;
    std::string channel; // "(null)" for no channel
    const MetaClassDescription* type;
};

// Records every line it is called with.
class RecordingListener : public FunctionBase {
public:
    RecordingListener(std::vector<Record>* records, int id, int* deletions = nullptr)
        : mpRecords(records), mId(id), mpDeletions(deletions) {}
    ~RecordingListener() override {
        if (mpDeletions != nullptr)
            ++*mpDeletions;
    }
    bool Equals(const FunctionBase& other) const override {
        const auto* same = dynamic_cast<const RecordingListener*>(&other);
        return same != nullptr && same->mpRecords == mpRecords && same->mId == mId;
    }
    void Call1(const void* value, MetaClassDescription* type) override {
        const auto* line = static_cast<const TextBuffer::Line*>(value);
        const char* channel = line->GetChannel();
        mpRecords->push_back(
            {mId, line->GetText(), line->GetLength(), line->GetLevel(), channel != nullptr ? channel : "(null)", type});
    }

private:
    std::vector<Record>* mpRecords;
    int mId;
    int* mpDeletions;
};

// Records its id and the line's text, then runs its action.
class ActingListener : public FunctionBase {
public:
    ActingListener(std::vector<std::string>* calls, std::string id) : mpCalls(calls), mId(std::move(id)) {}
    bool Equals(const FunctionBase& other) const override { return &other == this; }
    void Call1(const void* value, MetaClassDescription* /*type*/) override {
        mpCalls->push_back(mId + ":" + static_cast<const TextBuffer::Line*>(value)->GetText());
        // A copy: the action may replace itself.
        if (std::function<void()> action = mAction)
            action();
    }

    std::function<void()> mAction;

private:
    std::vector<std::string>* mpCalls;
    std::string mId;
};

std::vector<std::string> Texts(const std::vector<Record>& records) {
    std::vector<std::string> texts;
    for (const Record& r : records)
        texts.push_back(r.text);
    return texts;
}

// The texts of the ring from the oldest line to the current one (which is last).
std::vector<std::string> RingTexts(const TextBuffer& buffer) {
    std::vector<std::string> texts;
    for (const TextBuffer::Line* line = buffer.GetOldestLine(); line != nullptr; line = buffer.GetNextLine(line)) {
        if (texts.size() > 4096) {
            ADD_FAILURE() << "the walk over the ring does not end";
            break;
        }
        texts.push_back(line->GetText());
    }
    return texts;
}

void Write(TextBuffer& buffer, const std::string& text) {
    for (char c : text)
        buffer.PutChar(c);
}

std::string Padded(int index, std::size_t length) {
    char head[16];
    std::snprintf(head, sizeof head, "line%03d", index);
    std::string text(head);
    text.resize(length, '.');
    return text;
}

class ConsoleBaseTest : public testing::Test {
protected:
    void SetUp() override {
        DebugOutput::SetCapture(&mEcho);
        SetConsole(&mConsole);
    }
    void TearDown() override {
        SetConsole(nullptr);
        DebugOutput::SetCapture(nullptr);
    }
    void AddRecorder(int id) { mConsole.AddListener(new RecordingListener(&mLines, id)); }

    std::string mEcho;
    std::vector<Record> mLines;
    ConsoleBase mConsole;
};

} // namespace

TEST_F(ConsoleBaseTest, StreamedLineReachesEachListenerOnceAndIsEchoedAtLevelZero) {
    AddRecorder(1);
    AddRecorder(2);
    mConsole.mLevel = 0;
    mConsole.mpChannel = "Render";
    mConsole << "abc\n";
    ASSERT_EQ(mLines.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mLines[i].listener, static_cast<int>(i) + 1); // in the order they were added
        EXPECT_EQ(mLines[i].text, "abc");
        EXPECT_EQ(mLines[i].length, 4);
        EXPECT_EQ(mLines[i].level, 0);
        EXPECT_EQ(mLines[i].channel, "Render");
        EXPECT_EQ(mLines[i].type, nullptr);
    }
    EXPECT_EQ(mEcho, "abc\n");
}

TEST_F(ConsoleBaseTest, LinesAboveTheEchoLevelReachListenersButNotTheDebugOutput) {
    AddRecorder(1);
    mConsole.mLevel = 1;
    mConsole << "abc\n";
    mConsole.mLevel = -1; // signed comparison
    mConsole << "neg\n";
    EXPECT_EQ(mEcho, "neg\n");
    ASSERT_EQ(mLines.size(), 2u);
    EXPECT_EQ(mLines[0].level, 1);
    EXPECT_EQ(mLines[0].channel, "(null)");
    EXPECT_EQ(mLines[1].level, -1);
}

TEST_F(ConsoleBaseTest, TextWithoutNewlineWaitsForALaterNewline) {
    AddRecorder(1);
    mConsole << "ab";
    mConsole.Print("c");
    EXPECT_TRUE(mLines.empty());
    EXPECT_EQ(mEcho, "");
    mConsole << "\n";
    EXPECT_EQ(Texts(mLines), (std::vector<std::string>{"abc"}));
}

TEST_F(ConsoleBaseTest, SeveralLinesInOneInsertionCompleteInOrder) {
    AddRecorder(1);
    mConsole << "one\ntwo\n";
    EXPECT_EQ(Texts(mLines), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(mEcho, "one\ntwo\n");

    // Longer than the stream's put area, so it also passes through overflow.
    std::string many;
    std::vector<std::string> expected = {"one", "two"};
    for (int i = 0; i < 400; ++i) {
        many += Padded(i, 9) + "\n";
        expected.push_back(Padded(i, 9));
    }
    mConsole << String(many.c_str());
    EXPECT_EQ(Texts(mLines), expected);
}

TEST_F(ConsoleBaseTest, EachLineCarriesTheLevelAndChannelSetBeforeIt) {
    AddRecorder(1);
    mConsole.mLevel = 2;
    mConsole.mpChannel = "Cache";
    mConsole.Printf("%s %d\n", "hit", 3);
    mConsole.mLevel = 0;
    mConsole.mpChannel = nullptr;
    mConsole.PutChar('x');
    EXPECT_TRUE(mConsole.PutChar('\n'));
    ASSERT_EQ(mLines.size(), 2u);
    EXPECT_EQ(mLines[0].text, "hit 3");
    EXPECT_EQ(mLines[0].level, 2);
    EXPECT_EQ(mLines[0].channel, "Cache");
    EXPECT_EQ(mLines[1].text, "x");
    EXPECT_EQ(mLines[1].channel, "(null)");
    EXPECT_EQ(mEcho, "x\n");
}

TEST_F(ConsoleBaseTest, ChannelTextNeedNotOutliveTheMessage) {
    std::string channel = "Temp";
    mConsole.mpChannel = channel.c_str();
    mConsole.Print("x\n");
    mConsole.mpChannel = nullptr;
    channel.assign("Overwritten");
    const TextBuffer::Line* line = mConsole.GetTextBuffer().GetOldestLine();
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line->GetText(), "x");
    EXPECT_STREQ(line->GetChannel(), "Temp");
}

TEST_F(ConsoleBaseTest, NewConsoleIsUnnamedAndHoldsOneEmptyLine) {
    EXPECT_EQ(mConsole.mName, "Unnamed console");
    const TextBuffer& buffer = mConsole.GetTextBuffer();
    const TextBuffer::Line* oldest = buffer.GetOldestLine();
    EXPECT_EQ(oldest, buffer.GetCurrentLine());
    EXPECT_EQ(oldest->GetLength(), 1);
    EXPECT_STREQ(oldest->GetText(), "");
    EXPECT_EQ(buffer.GetNextLine(oldest), nullptr);
    EXPECT_EQ(buffer.GetSize(), 2048u);
}

TEST_F(ConsoleBaseTest, ShortLinesBeyondTheRingSizePushOutTheOldest) {
    mConsole.Print("first\n");
    for (int i = 0; i < 300; ++i) // 300 lines of 8 characters: well over 2048 bytes
        mConsole.Printf("%s\n", Padded(i, 8).c_str());
    std::vector<std::string> ring = RingTexts(mConsole.GetTextBuffer());
    ASSERT_GE(ring.size(), 2u);
    EXPECT_NE(ring.front(), "first");
    EXPECT_EQ(ring[ring.size() - 2], Padded(299, 8));
    EXPECT_EQ(ring.back(), "");
}

TEST_F(ConsoleBaseTest, ClearTextLeavesOneEmptyLine) {
    mConsole.Print("a\nb\npartial");
    mConsole.ClearText();
    EXPECT_EQ(RingTexts(mConsole.GetTextBuffer()), (std::vector<std::string>{""}));
    mConsole.Print("c\n");
    EXPECT_EQ(RingTexts(mConsole.GetTextBuffer()), (std::vector<std::string>{"c", ""}));
}

TEST_F(ConsoleBaseTest, LineLongerThanTheRingIsCutAndLaterLinesStillWork) {
    AddRecorder(1);
    std::string huge(5000, 'h');
    for (std::size_t i = 0; i < huge.size(); i += 97)
        huge[i] = static_cast<char>('a' + i % 26);
    mConsole.Print("before\n");
    mConsole << (huge + "\n").c_str();
    mConsole << "after\n";
    ASSERT_EQ(mLines.size(), 3u);
    const std::size_t capacity = 2048 - TextBuffer::Line::kHeaderSize - 1;
    EXPECT_EQ(mLines[1].text, huge.substr(0, capacity));
    EXPECT_EQ(mLines[1].length, static_cast<int>(capacity) + 1);
    EXPECT_EQ(mLines[2].text, "after");
    EXPECT_EQ(mEcho, "before\n" + huge.substr(0, capacity) + "\nafter\n");
}

TEST_F(ConsoleBaseTest, DisabledConsoleIgnoresTextAndNumberInsertionsButNotPrint) {
    AddRecorder(1);
    mConsole.mbEnabled = false;
    mConsole << "hidden " << 5 << 2.5f << String("x") << '\n';
    mConsole.mbEnabled = true;
    mConsole << "shown " << 5 << '\n';
    mConsole.mbEnabled = false;
    mConsole.Print("printed\n");
    EXPECT_EQ(Texts(mLines), (std::vector<std::string>{"shown 5", "printed"}));
}

TEST_F(ConsoleBaseTest, NullTextWritesNothingAndKeepsTheStreamUsable) {
    AddRecorder(1);
    mConsole << static_cast<const char*>(nullptr) << "ok\n";
    mConsole.Print(nullptr);
    EXPECT_EQ(Texts(mLines), (std::vector<std::string>{"ok"}));
}

TEST_F(ConsoleBaseTest, StreamTextGoesToTheGlobalConsoleAndIsDroppedWithoutOne) {
    AddRecorder(1);
    SetConsole(nullptr);
    mConsole << "lost\n";
    ConsoleLog(0, nullptr, "also lost %d\n", 1);
    EXPECT_TRUE(mLines.empty());
    SetConsole(&mConsole);
    mConsole << "kept\n";
    EXPECT_EQ(Texts(mLines), (std::vector<std::string>{"kept"}));
}

TEST_F(ConsoleBaseTest, ConsoleLogStampsAndPrintsEvenPast1023Characters) {
    AddRecorder(1);
    ConsoleLog(0, "FileSystem", "missing \"%s\"\n", "a.prop");
    const std::string longName(1500, 'z');
    ConsoleLog(3, "ScriptError", "%s\n", longName.c_str());
    mConsole.mLevel = 2;
    mConsole.Printf("%s!\n", longName.c_str());
    ASSERT_EQ(mLines.size(), 3u);
    EXPECT_EQ(mLines[0].text, "missing \"a.prop\"");
    EXPECT_EQ(mLines[0].channel, "FileSystem");
    EXPECT_EQ(mLines[1].text, longName); // the newline was kept, so the line completed
    EXPECT_EQ(mLines[1].level, 3);
    EXPECT_EQ(mLines[1].channel, "ScriptError");
    EXPECT_EQ(mLines[2].text, longName + "!");
    EXPECT_EQ(mLines[2].level, 2);
    EXPECT_EQ(mEcho, "missing \"a.prop\"\n");
}

TEST(ConsoleBase, OwnsItsListenersAndDeletesEachOnce) {
    std::vector<Record> lines;
    int deletions = 0;
    auto* twice = new RecordingListener(&lines, 1, &deletions);
    auto* removed = new RecordingListener(&lines, 2, &deletions);
    {
        ConsoleBase console;
        console.AddListener(twice);
        console.AddListener(removed);
        console.AddListener(twice);
        console.AddListener(removed);
        console.RemoveListener(removed); // every entry, and the object survives
        console.Print("x\n");
        EXPECT_EQ(lines.size(), 2u);
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 1);
    delete removed;
    EXPECT_EQ(deletions, 2);
}

TEST(ConsoleBase, ListenersRemovedOrAddedDuringALineFollowTheCallbackListRule) {
    std::vector<std::string> calls;
    auto selfRemover = std::make_unique<ActingListener>(&calls, "self");
    auto kept = std::make_unique<ActingListener>(&calls, "kept");
    auto nextRemover = std::make_unique<ActingListener>(&calls, "next");
    auto removedAhead = std::make_unique<ActingListener>(&calls, "ahead");
    auto* appender = new ActingListener(&calls, "appender");
    auto appended = std::make_unique<ActingListener>(&calls, "appended");
    {
        ConsoleBase console;
        selfRemover->mAction = [&] { console.RemoveListener(selfRemover.get()); };
        nextRemover->mAction = [&] { console.RemoveListener(removedAhead.get()); };
        appender->mAction = [&] {
            console.AddListener(appended.release());
            appender->mAction = nullptr;
        };
        // The console owns what it holds at its end; the rest stay with the test.
        console.AddListener(selfRemover.get());
        console.AddListener(kept.release());
        console.AddListener(nextRemover.get());
        console.AddListener(removedAhead.get());
        console.AddListener(appender);

        console.Print("one\n");
        // The listener after the one that removed itself still gets the line; the one removed
        // before it was reached does not; the one added waits for the next line.
        EXPECT_EQ(calls, (std::vector<std::string>{"self:one", "kept:one", "next:one", "appender:one"}));

        calls.clear();
        nextRemover->mAction = nullptr;
        console.Print("two\n");
        EXPECT_EQ(calls, (std::vector<std::string>{"kept:two", "next:two", "appender:two", "appended:two"}));
        console.RemoveListener(nextRemover.get());
    }
    // Removed entries were never deleted by the console.
    EXPECT_NE(selfRemover, nullptr);
    EXPECT_NE(removedAhead, nullptr);
}

TEST(ConsoleBase, ARemovalInsideANestedLineTakesEffectAfterTheOutermostWalk) {
    std::vector<std::string> calls;
    ConsoleBase console;
    auto* printer = new ActingListener(&calls, "printer");
    auto* later = new ActingListener(&calls, "later");
    auto* remover = new ActingListener(&calls, "remover");
    console.AddListener(printer);
    console.AddListener(later);
    console.AddListener(remover);
    // The first line makes the printer write a second one from inside its call; during that
    // inner walk the remover takes "later" out.
    printer->mAction = [&] {
        printer->mAction = nullptr;
        remover->mAction = [&] { console.RemoveListener(later); };
        console.Print("inner\n");
        remover->mAction = nullptr;
    };
    console.Print("outer\n");
    // Who was called, in order (the inner text joins the line being completed).
    auto callers = [&calls] {
        std::vector<std::string> ids;
        for (const std::string& call : calls)
            ids.push_back(call.substr(0, call.find(':')));
        return ids;
    };
    EXPECT_EQ(callers(), (std::vector<std::string>{"printer", "printer", "later", "remover", "remover"}));
    calls.clear();
    console.Print("after\n");
    EXPECT_EQ(calls, (std::vector<std::string>{"printer:after", "remover:after"}));
    delete later;
}

TEST(ConsoleBase, LogStampsItsOwnLevelAndChannelAndLeavesTheStreamState) {
    std::vector<Record> lines;
    ConsoleBase console;
    SetConsole(&console);
    console.AddListener(new RecordingListener(&lines, 1));
    console.mLevel = 3;
    console.mpChannel = "Render";
    ConsoleLog(0, "FileSystem", "logged\n");
    console.Print("printed\n");
    SetConsole(nullptr);
    EXPECT_EQ(console.mLevel, 3);
    EXPECT_STREQ(console.mpChannel, "Render");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, 0);
    EXPECT_EQ(lines[0].channel, "FileSystem");
    EXPECT_EQ(lines[1].level, 3);
    EXPECT_EQ(lines[1].channel, "Render");
}

TEST(ConsoleBase, LinesLoggedFromManyThreadsArriveWholeWithTheirOwnLevelAndChannel) {
    constexpr int kThreads = 4;
    constexpr int kLinesEach = 300;
    const char* const channels[kThreads] = {"Render", "Cache", "FileSystem", "Dialog System"};
    std::vector<Record> lines;
    std::string echo;
    ConsoleBase console;
    console.mEchoLevel = 1;
    DebugOutput::SetCapture(&echo);
    SetConsole(&console);
    console.AddListener(new RecordingListener(&lines, 1));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &channels] {
            for (int i = 0; i < kLinesEach; ++i)
                ConsoleLog(t, channels[t], "thread %d line %d\n", t, i);
        });
    }
    // The main thread writes through the stream state meanwhile.
    for (int i = 0; i < kLinesEach; ++i) {
        console.mLevel = 2;
        console.mpChannel = "Main";
        console.Printf("main line %d\n", i);
    }
    for (std::thread& thread : threads)
        thread.join();
    SetConsole(nullptr);
    DebugOutput::SetCapture(nullptr);

    ASSERT_EQ(lines.size(), std::size_t((kThreads + 1) * kLinesEach));
    int next[kThreads + 1] = {};
    for (const Record& line : lines) {
        int thread = -1, index = -1;
        if (std::sscanf(line.text.c_str(), "thread %d line %d", &thread, &index) == 2) {
            ASSERT_TRUE(thread >= 0 && thread < kThreads) << line.text;
            EXPECT_EQ(line.level, thread) << line.text;
            EXPECT_EQ(line.channel, channels[thread]) << line.text;
        } else {
            ASSERT_EQ(std::sscanf(line.text.c_str(), "main line %d", &index), 1) << line.text;
            thread = kThreads;
            EXPECT_EQ(line.level, 2) << line.text;
            EXPECT_EQ(line.channel, "Main") << line.text;
        }
        // Each writer's lines in the order it wrote them, none lost or merged.
        EXPECT_EQ(index, next[thread]++) << line.text;
    }
    // Levels 0 and 1 are echoed, each line whole.
    std::size_t echoed = 0;
    for (std::size_t at = echo.find('\n'); at != std::string::npos; at = echo.find('\n', at + 1))
        ++echoed;
    EXPECT_EQ(echoed, std::size_t(2 * kLinesEach));
}

TEST(ConsoleBase, DestroyingTheGlobalConsoleClearsIt) {
    auto console = std::make_unique<ConsoleBase>();
    SetConsole(console.get());
    console.reset();
    EXPECT_EQ(GetConsole(), nullptr);
    ConsoleLog(0, nullptr, "dropped\n");
}

TEST(ConsoleBase, NumbersUseTheCLocaleWhateverTheGlobalLocale) {
    struct CommaPunct : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    std::vector<Record> lines;
    {
        ConsoleBase console;
        SetConsole(&console);
        console.AddListener(new RecordingListener(&lines, 1));
        console << 1.5 << ' ' << 1234567 << '\n';
        SetConsole(nullptr);
    }
    std::locale::global(previous);
    EXPECT_EQ(Texts(lines), (std::vector<std::string>{"1.5 1234567"}));
}

TEST(TextBuffer, LinesSitBackToBackAndWrapWhenTheRoomRunsOut) {
    TextBuffer buffer;
    // 30 characters: each record takes 20 + 31 = 51 bytes. Line 39 starts at 1989, which leaves
    // fewer than 44 + 31 bytes, so the line after it goes to the start of the block.
    for (int i = 0; i < 40; ++i)
        Write(buffer, Padded(i, 30) + "\n");
    const auto* current = reinterpret_cast<const unsigned char*>(buffer.GetCurrentLine());
    const auto* oldest = reinterpret_cast<const unsigned char*>(buffer.GetOldestLine());
    EXPECT_EQ(oldest - current, 51); // the new line overwrote line 0 at the start

    std::vector<std::string> expected;
    for (int i = 1; i < 40; ++i)
        expected.push_back(Padded(i, 30));
    expected.push_back("");
    EXPECT_EQ(RingTexts(buffer), expected);

    // The current line covers line 1 only when its terminator would reach it: at the 31st
    // character.
    Write(buffer, std::string(30, 'n'));
    EXPECT_STREQ(buffer.GetOldestLine()->GetText(), Padded(1, 30).c_str());
    buffer.PutChar('n');
    EXPECT_STREQ(buffer.GetOldestLine()->GetText(), Padded(2, 30).c_str());
}

TEST(TextBuffer, LineThatOutgrowsTheEndMovesToTheStartWithItsText) {
    TextBuffer buffer;
    for (int i = 0; i < 39; ++i) // lines 0..38, the last at 1938
        Write(buffer, Padded(i, 30) + "\n");
    // Line 39 starts at 1989 and has room for 38 characters; the 39th moves it.
    const std::string moved = Padded(39, 40);
    Write(buffer, moved);
    const TextBuffer::Line* current = buffer.GetCurrentLine();
    EXPECT_STREQ(current->GetText(), moved.c_str());

    std::vector<std::string> expected; // line 0 and line 1 were covered by the moved text
    for (int i = 2; i < 39; ++i)
        expected.push_back(Padded(i, 30));
    expected.push_back(moved);
    EXPECT_EQ(RingTexts(buffer), expected);

    buffer.PutChar('\n');
    expected.push_back("");
    EXPECT_EQ(RingTexts(buffer), expected);
    const auto* newLine = reinterpret_cast<const unsigned char*>(buffer.GetCurrentLine());
    EXPECT_EQ(newLine - reinterpret_cast<const unsigned char*>(current), 20 + 41);
}

TEST(TextBuffer, RingAlwaysHoldsTheNewestLinesInOrder) {
    std::mt19937 random(2024);
    TextBuffer buffer;
    const std::size_t capacity = buffer.GetSize() - TextBuffer::Line::kHeaderSize - 1;
    std::vector<std::string> written;
    for (int i = 0; i < 3000; ++i) {
        std::size_t length = random() % 120;
        if (random() % 50 == 0)
            length = 300 + random() % 2400; // now and then a line that needs a move or a cut
        std::string text = Padded(i, length);
        Write(buffer, text + "\n");
        written.push_back(text.substr(0, capacity));

        std::vector<std::string> ring = RingTexts(buffer);
        ASSERT_FALSE(ring.empty());
        ASSERT_EQ(ring.back(), "") << "after line " << i;
        ring.pop_back();
        ASSERT_LE(ring.size(), written.size());
        ASSERT_TRUE(std::equal(ring.begin(), ring.end(), written.end() - static_cast<long>(ring.size())))
            << "after line " << i << ": the ring is not the newest lines in order";
        if (written.back().size() <= 2000) {
            ASSERT_FALSE(ring.empty()) << "after line " << i << ": the newest line is missing";
        }
    }
}

TEST(TextBuffer, LinePointerFromElsewhereHasNoNextLine) {
    TextBuffer a;
    TextBuffer b;
    Write(a, "x\ny\n");
    EXPECT_EQ(b.GetNextLine(a.GetOldestLine()), nullptr);
    EXPECT_EQ(b.GetNextLine(nullptr), nullptr);
}
