#pragma once

#include "containers/DCArray.h"
#include "core/LinkedList.h"
#include "core/String.h"

// Start-up commands: a command text ("LoadScript my.lua") names a command and its arguments.
// The engine registers one builder per command name at each initialisation and deletes them at
// shut-down; a command object lives for one ExecuteCommandLine or CommandWantsOwnThread call.
//
// Main thread only.

// One command. Execute runs it with the words after the command name; results are what it
// hands back as text.
class GameEngineCommand : public ListNode<GameEngineCommand> {
public:
    GameEngineCommand() = default;
    GameEngineCommand(const GameEngineCommand&) = delete;
    GameEngineCommand& operator=(const GameEngineCommand&) = delete;

    virtual bool Execute(const DCArray<String>& arguments) = 0;
    virtual ~GameEngineCommand() = default;

    // Whether the engine runs on a thread of its own while the command runs (none of the
    // engine's commands asks for it).
    bool mbRunOnOwnThread = false;
    DCArray<String> mResults;
};

// Makes the commands of one name.
class CommandBuilder : public ListNode<CommandBuilder> {
public:
    CommandBuilder() = default;
    CommandBuilder(const CommandBuilder&) = delete;
    CommandBuilder& operator=(const CommandBuilder&) = delete;

    virtual ~CommandBuilder() = default;
    virtual void GetName(String& name) const = 0;
    // A new command, owned by the caller.
    virtual GameEngineCommand* CreateCommand() = 0;
};

template <class T> class CommandBuilder_Typed final : public CommandBuilder {
public:
    explicit CommandBuilder_Typed(const char* name) : mName(name) {}
    void GetName(String& name) const override { name = mName; }
    GameEngineCommand* CreateCommand() override { return new T(); }

    // Exactly as registered: command names match case-sensitively.
    String mName;
};

// "Run": runs the engine (the registered engine run with no command text).
class Cmd_GameEngineRun final : public GameEngineCommand {
public:
    bool Execute(const DCArray<String>& arguments) override;
};

// "LoadScript <script>": makes the script the one the engine boots (AppHooks::mpSetBootScript,
// loaded false), then runs the engine as "Run" does. False, with a line, without the script.
class Cmd_LoadScript final : public GameEngineCommand {
public:
    bool Execute(const DCArray<String>& arguments) override;
};

// "SetLanguageDatabase <name>": calls the script function LanguageSetDatabase with the name as
// a string value (AppHooks::mpCallScriptFunction); the name is never pasted into script text.
// False, with a line, without the name or when the call cannot be made.
class Cmd_SetLanguageDatabase final : public GameEngineCommand {
public:
    bool Execute(const DCArray<String>& arguments) override;
};

// The engine's run with a command text (GameEngine::RunWithCommand), which "Run" and
// "LoadScript" call with none.
using EngineRunFunction = int (*)(const char* command);

// Appends the builders of "Run", "LoadScript" and "SetLanguageDatabase", in that order, and
// keeps run for the commands that run the engine (null: they fail with a line).
void RegisterStartupCommands(EngineRunFunction run);
// Removes every builder, head first, and deletes it.
void DeleteStartupCommands();

// Appends the words of text to out. Delimiters (null: " \t\n\r") separate words; a word in
// double quotes may hold delimiters and may be empty; one in single quotes likewise, but is
// dropped when empty; a quote with no closing one takes the rest of the text, quote included.
// Words are trimmed of " \t\r\n"; a quote inside a word is an ordinary character.
void TokenizeCommandLine(const String& text, DCArray<String>& out, const char* delimiters = nullptr);
// Runs a command text: its words (every '/' made '\'), the first naming the command exactly,
// the others its arguments; the command's results land in results (emptied first). False for
// a null or empty text and when the command fails; true when no command has that name
// (nothing runs).
bool ExecuteCommandLine(const char* text, DCArray<String>& results);
// Whether the command named by the text's first word (up to its first space) wants the engine
// on its own thread; false for a null or empty text or an unknown name.
bool CommandWantsOwnThread(const char* text);

// The command text that tokenizes back into these words, each quoted as it needs; false, with
// the word that cannot be carried in *refused, for a word with leading or trailing blanks or
// with both kinds of quote and a blank or leading quote.
bool BuildCommandLine(int count, const char* const* words, String* text, String* refused);
