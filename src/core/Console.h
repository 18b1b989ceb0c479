#pragma once

#include "core/String.h"
#include "core/TextBuffer.h"
#include "platform/CriticalSection.h"

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <vector>

class FunctionBase;

// The engine's message sink: an output stream whose characters are collected into lines in a
// TextBuffer ring. At each '\n' the current line is stamped with a level and a channel, echoed
// to the platform's debug output when its level <= mEchoLevel, and handed to every listener's
// Call1 as a TextBuffer::Line, with the description CoreHooks::mpGetConsoleLineDescription gives
// (null while it is not installed). Log (and ConsoleLog) passes the level and channel with the
// call; text written through Print, Printf, PutChar and the stream is stamped with mLevel and
// mpChannel, which stay in force until changed.
//
// Threads: Log, Print, Printf, PutChar, the ConsoleBase insertions and the listener list may be
// used from any thread; one lock per console serialises them, the ring and the listener calls,
// so a line from Log is never mixed with another thread's. Setting mLevel, mpChannel,
// mEchoLevel, mbEnabled and mName, the plain std::ostream insertions (manipulators) and
// ClearText are for the main thread.
//
// Listeners are called in the order they were added, under the lock. A listener that prints
// re-enters it, and its text joins the line being completed: listeners should not print. A walk calls the entries
// present when it started; an entry removed during a walk is not called if not yet reached and leaves the list once the
// outermost walk returns; an entry added during a walk waits for the next line.
class ConsoleBase : public std::ostream {
public:
    // Collects the stream's characters and delivers them on each flush (the stream is
    // unit-buffered, so at the end of every insertion). It delivers to the console that
    // GetConsole() names at that moment, and drops the text when there is none.
    class ConsoleStreamBuf : public std::streambuf {
    public:
        static constexpr std::size_t kPutAreaSize = 3712;

        explicit ConsoleStreamBuf(ConsoleBase* console);

    protected:
        int sync() override;
        int_type overflow(int_type c) override;

    private:
        void Deliver(const char* first, const char* last);

        char mPutArea[kPutAreaSize];
        ConsoleBase* mpConsole;
    };

    ConsoleBase();
    // Deletes every listener still registered; stops being the global console.
    ~ConsoleBase() override;
    ConsoleBase(const ConsoleBase&) = delete;
    ConsoleBase& operator=(const ConsoleBase&) = delete;

    // Stream insertions that write nothing while mbEnabled is false. Numbers are formatted in
    // the C locale. A null C string writes nothing.
    using std::ostream::operator<<;
    ConsoleBase& operator<<(const char* text);
    ConsoleBase& operator<<(const String& text);
    ConsoleBase& operator<<(char value);
    ConsoleBase& operator<<(bool value);
    ConsoleBase& operator<<(short value);
    ConsoleBase& operator<<(unsigned short value);
    ConsoleBase& operator<<(int value);
    ConsoleBase& operator<<(unsigned int value);
    ConsoleBase& operator<<(long value);
    ConsoleBase& operator<<(unsigned long value);
    ConsoleBase& operator<<(long long value);
    ConsoleBase& operator<<(unsigned long long value);
    ConsoleBase& operator<<(float value);
    ConsoleBase& operator<<(double value);

    // Writes the text into the ring under the lock; each line it completes carries this level
    // and channel, whatever mLevel and mpChannel hold.
    void Log(int level, const char* channel, const char* text);
    // Writes the characters straight into this console's ring, completing a line at each '\n'.
    void Print(const char* text);
    // printf rules (the whole result, however long), then as Print.
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes one character as Print does; always true.
    bool PutChar(char c);

    // The console owns its listeners: they are deleted with it unless removed first.
    void AddListener(FunctionBase* listener);
    // Removes every entry of the pointer without deleting the object; during a walk the
    // entries leave the list when the outermost walk returns.
    void RemoveListener(FunctionBase* listener);

    // Empties the ring down to one empty current line.
    void ClearText();
    TextBuffer& GetTextBuffer() { return mTextBuffer; }
    const TextBuffer& GetTextBuffer() const { return mTextBuffer; }

    String mName;
    int mEchoLevel = 0;
    int mLevel = 0;
    const char* mpChannel = nullptr;
    bool mbEnabled = true;

private:
    struct ListenerEntry {
        FunctionBase* mpListener;
        bool mbRemoved;
    };

    template <class T> ConsoleBase& Insert(const T& value);
    void PutCharLocked(char c, int level, const char* channel);
    // Text written without a level (Print, PutChar, the stream) into a line that Log began: the
    // line keeps the level and channel of that Log.
    void PutStreamCharLocked(char c);
    void CompleteLine(int level, const char* channel);

    CriticalSection mLock;
    std::vector<ListenerEntry> mListeners;
    // Walks under way (a listener that prints starts a nested one), and whether an entry was
    // removed during them.
    int mWalkDepth = 0;
    bool mbRemovedDuringWalk = false;
    // The level and channel of the last Log that wrote into the line not yet completed.
    bool mbLineFromLog = false;
    int mLineLevel = 0;
    const char* mpLineChannel = nullptr;
    ConsoleStreamBuf mStreamBuf;
    TextBuffer mTextBuffer;
};

// The one console of the process, owned by the application; null when there is none. Any
// thread may read it; it is set on the main thread, and a console must not be destroyed while
// other threads may still write to it.
ConsoleBase* GetConsole();
void SetConsole(ConsoleBase* console);

// Formats the text and writes it to the global console with ConsoleBase::Log: its lines carry
// this level and channel. The text is dropped when there is no console. Any thread.
void ConsoleLog(int level, const char* channel, const char* format, ...) __attribute__((format(printf, 3, 4)));
