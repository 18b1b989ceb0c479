#pragma once

#include <ostream>

// The engine's message sink. A message is written by setting the console's level and channel
// and inserting text; each '\n' completes a line.
class ConsoleBase : public std::ostream {
public:
    ConsoleBase();
    virtual ~ConsoleBase();

    // Writes the characters, completing a line at each '\n'.
    void Print(const char* text);
    // printf rules, into 1024 bytes, then as Print.
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int mEchoLevel = 0;
    int mLevel = 0;
    const char* mpChannel = nullptr;
    bool mbEnabled = true;
};

// The one console of the process, owned by the application; null when there is none.
ConsoleBase* GetConsole();
void SetConsole(ConsoleBase* console);

// Sets the global console's level and channel and prints the formatted text; the text is
// dropped when there is no console.
void ConsoleLog(int level, const char* channel, const char* format, ...) __attribute__((format(printf, 3, 4)));
