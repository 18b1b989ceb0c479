#include "core/Console.h"

#include "core/CoreHooks.h"
#include "core/FunctionBase.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <locale>

namespace {

ConsoleBase* gpConsole = nullptr;

// printf into a 1024-byte buffer, or into a heap String when the result is longer, so a long
// message keeps its closing newline.
template <class Sink> void FormatAndPrint(const char* format, va_list args, Sink sink) {
    char buffer[1024];
    va_list retry;
    va_copy(retry, args);
    int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (length < 0) {
        va_end(retry);
        return;
    }
    if (static_cast<std::size_t>(length) < sizeof buffer) {
        va_end(retry);
        sink(buffer);
        return;
    }
    String text(static_cast<String::size_type>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, retry);
    va_end(retry);
    sink(text.c_str());
}

} // namespace

ConsoleBase::ConsoleStreamBuf::ConsoleStreamBuf(ConsoleBase* console) : mpConsole(console) {
    setp(mPutArea, mPutArea + kPutAreaSize);
}

void ConsoleBase::ConsoleStreamBuf::Deliver(const char* first, const char* last) {
    if (mpConsole == nullptr)
        return;
    for (const char* c = first; c != last; ++c)
        mpConsole->PutChar(*c);
}

int ConsoleBase::ConsoleStreamBuf::sync() {
    mpConsole = GetConsole();
    Deliver(pbase(), pptr());
    setp(mPutArea, mPutArea + kPutAreaSize);
    return 0;
}

ConsoleBase::ConsoleStreamBuf::int_type ConsoleBase::ConsoleStreamBuf::overflow(int_type c) {
    if (pptr() != pbase() && sync() != 0)
        return traits_type::eof();
    // Re-targeted here too, so a console destroyed since the last flush is never written to.
    mpConsole = GetConsole();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        const char ch = traits_type::to_char_type(c);
        Deliver(&ch, &ch + 1);
    }
    setp(mPutArea, mPutArea + kPutAreaSize);
    return traits_type::not_eof(c);
}

ConsoleBase::ConsoleBase() : std::ostream(nullptr), mName("Unnamed console"), mStreamBuf(this) {
    rdbuf(&mStreamBuf);
    imbue(std::locale::classic());
    setf(std::ios_base::unitbuf);
}

ConsoleBase::~ConsoleBase() {
    if (gpConsole == this)
        gpConsole = nullptr;
    // A listener added twice is deleted once.
    std::vector<FunctionBase*> listeners;
    listeners.swap(mListeners);
    std::sort(listeners.begin(), listeners.end());
    listeners.erase(std::unique(listeners.begin(), listeners.end()), listeners.end());
    for (FunctionBase* listener : listeners)
        delete listener;
}

template <class T> ConsoleBase& ConsoleBase::Insert(const T& value) {
    if (mbEnabled)
        static_cast<std::ostream&>(*this) << value;
    return *this;
}

ConsoleBase& ConsoleBase::operator<<(const char* text) {
    if (text == nullptr)
        return *this; // the standard insertion would put the stream in a failed state for good
    return Insert(text);
}

ConsoleBase& ConsoleBase::operator<<(const String& text) {
    return Insert(text);
}
ConsoleBase& ConsoleBase::operator<<(char value) {
    return Insert(value);
}
ConsoleBase& ConsoleBase::operator<<(bool value) {
    return Insert(value);
}
ConsoleBase& ConsoleBase::operator<<(short value) {
    return Insert(value);
}
ConsoleBase& ConsoleBase::operator<<(unsigned short value) {
    return Insert(value);
}
ConsoleBase& ConsoleBase::operator<<(int value) {
    return Insert(value);
}
ConsoleBase& ConsoleBase::operator<<(unsigned int value) {
    return Insert(value);
}
ConsoleBase& ConsoleBase::operator<<(long value) {
    return Insert(value);
}
ConsoleBase& ConsoleBase::operator<<(unsigned long value) {
    return Insert(value);
}
ConsoleBase& ConsoleBase::operator<<(long long value) {
    return Insert(value);
}
ConsoleBase& ConsoleBase::operator<<(unsigned long long value) {
    return Insert(value);
}
ConsoleBase& ConsoleBase::operator<<(float value) {
    return Insert(value);
}
ConsoleBase& ConsoleBase::operator<<(double value) {
    return Insert(value);
}

void ConsoleBase::Print(const char* text) {
    if (text == nullptr)
        return;
    for (; *text != '\0'; ++text)
        PutChar(*text);
}

void ConsoleBase::Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatAndPrint(format, args, [this](const char* text) { Print(text); });
    va_end(args);
}

bool ConsoleBase::PutChar(char c) {
    if (c == '\n')
        CompleteLine();
    mTextBuffer.PutChar(c);
    return true;
}

void ConsoleBase::AddListener(FunctionBase* listener) {
    if (listener != nullptr)
        mListeners.push_back(listener);
}

void ConsoleBase::RemoveListener(FunctionBase* listener) {
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

void ConsoleBase::CompleteLine() {
    mTextBuffer.StampCurrentLine(mLevel, mpChannel);
    TextBuffer::Line* line = mTextBuffer.GetCurrentLine();
    if (mLevel <= mEchoLevel) {
        // One write with the newline: a long line keeps it.
        String echo(line->GetText());
        echo.push_back('\n');
        DebugOutput::Write(echo.c_str());
    }
    MetaClassDescription* (*getLineType)() = GetCoreHooks().mpGetConsoleLineDescription;
    MetaClassDescription* lineType = getLineType != nullptr ? getLineType() : nullptr;
    // Indexed, so a listener that removes itself does not invalidate the walk.
    for (std::size_t i = 0; i < mListeners.size(); ++i)
        mListeners[i]->Call1(line, lineType);
}

ConsoleBase* GetConsole() {
    return gpConsole;
}
void SetConsole(ConsoleBase* console) {
    gpConsole = console;
}

void ConsoleLog(int level, const char* channel, const char* format, ...) {
    ConsoleBase* console = gpConsole;
    if (console == nullptr)
        return;
    console->mLevel = level;
    console->mpChannel = channel;
    va_list args;
    va_start(args, format);
    FormatAndPrint(format, args, [console](const char* text) { console->Print(text); });
    va_end(args);
}
