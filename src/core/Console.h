#pragma once

#include "core/String.h"
#include "core/TextBuffer.h"

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <vector>

class FunctionBase;

// The engine's message sink: an output stream whose characters are collected into lines in a
// TextBuffer ring. A message is written by setting mLevel and mpChannel and inserting text;
// they stay in force until changed. At each '\n' the current line is stamped with them, echoed
// to the platform's debug output when mLevel <= mEchoLevel, and handed to every listener's
// Call1 as a TextBuffer::Line, with the description CoreHooks::mpGetConsoleLineDescription
// gives (null while it is not installed).
//
// Main thread only. Listeners must not print to the console from inside their call.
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

    // Writes the characters straight into this console's ring, completing a line at each '\n'.
    void Print(const char* text);
    // printf rules (the whole result, however long), then as Print.
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes one character as Print does; always true.
    bool PutChar(char c);

    // The console owns its listeners: they are deleted with it unless removed first.
    void AddListener(FunctionBase* listener);
    // Removes every entry of the pointer without deleting the object.
    void RemoveListener(FunctionBase* listener);

    // Empties the ring down to one empty current line.
    void ClearText() { mTextBuffer.Clear(); }
    TextBuffer& GetTextBuffer() { return mTextBuffer; }
    const TextBuffer& GetTextBuffer() const { return mTextBuffer; }

    String mName;
    int mEchoLevel = 0;
    int mLevel = 0;
    const char* mpChannel = nullptr;
    bool mbEnabled = true;

private:
    template <class T> ConsoleBase& Insert(const T& value);
    void CompleteLine();

    std::vector<FunctionBase*> mListeners;
    ConsoleStreamBuf mStreamBuf;
    TextBuffer mTextBuffer;
};

// The one console of the process, owned by the application; null when there is none.
ConsoleBase* GetConsole();
void SetConsole(ConsoleBase* console);

// Sets the global console's level and channel and prints the formatted text; the text is
// dropped when there is no console.
void ConsoleLog(int level, const char* channel, const char* format, ...) __attribute__((format(printf, 3, 4)));
