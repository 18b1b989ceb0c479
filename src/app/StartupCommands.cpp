#include "app/StartupCommands.h"

#include "app/AppHooks.h"
#include "core/Console.h"

#include <cstring>

namespace {

constexpr const char kDefaultDelimiters[] = " \t\n\r";
constexpr const char kBlanks[] = " \t\r\n";

LinkedList<CommandBuilder> gBuilders;
EngineRunFunction gpEngineRun = nullptr;

bool RunEngine(const char* command) {
    if (gpEngineRun == nullptr) {
        ConsoleLog(0, nullptr, "Start-up command \"%s\": there is no engine to run\n", command);
        return false;
    }
    gpEngineRun(nullptr);
    return true;
}

bool IsIn(const char* set, char c) {
    // The terminating zero is no member.
    return c != '\0' && std::strchr(set, c) != nullptr;
}

CommandBuilder* FindBuilder(const String& name) {
    String builderName;
    for (CommandBuilder* builder = gBuilders.GetHead(); builder != nullptr;
         builder = LinkedList<CommandBuilder>::Next(builder)) {
        builder->GetName(builderName);
        if (builderName == name)
            return builder;
    }
    return nullptr;
}

} // namespace

bool Cmd_GameEngineRun::Execute(const DCArray<String>&) {
    return RunEngine("Run");
}

bool Cmd_LoadScript::Execute(const DCArray<String>& arguments) {
    if (arguments.IsEmpty()) {
        ConsoleLog(0, nullptr, "Start-up command \"LoadScript\": the script to load is missing\n");
        return false;
    }
    void (*setBootScript)(const String&, bool) = GetAppHooks().mpSetBootScript;
    if (setBootScript == nullptr) {
        ConsoleLog(0, nullptr, "Start-up command \"LoadScript\": there is no script runtime\n");
        return false;
    }
    setBootScript(arguments[0], false);
    return RunEngine("LoadScript");
}

bool Cmd_SetLanguageDatabase::Execute(const DCArray<String>& arguments) {
    if (arguments.IsEmpty()) {
        ConsoleLog(0, nullptr, "Start-up command \"SetLanguageDatabase\": the database name is missing\n");
        return false;
    }
    bool (*callScriptFunction)(const char*, const String&) = GetAppHooks().mpCallScriptFunction;
    if (callScriptFunction == nullptr) {
        ConsoleLog(0, nullptr, "Start-up command \"SetLanguageDatabase\": there is no script runtime\n");
        return false;
    }
    return callScriptFunction("LanguageSetDatabase", arguments[0]);
}

void RegisterStartupCommands(EngineRunFunction run) {
    gpEngineRun = run;
    gBuilders.AddTail(new CommandBuilder_Typed<Cmd_GameEngineRun>("Run"));
    gBuilders.AddTail(new CommandBuilder_Typed<Cmd_LoadScript>("LoadScript"));
    gBuilders.AddTail(new CommandBuilder_Typed<Cmd_SetLanguageDatabase>("SetLanguageDatabase"));
}

void DeleteStartupCommands() {
    while (CommandBuilder* builder = gBuilders.GetHead()) {
        gBuilders.Remove(builder);
        delete builder;
    }
    gpEngineRun = nullptr;
}

void TokenizeCommandLine(const String& text, DCArray<String>& out, const char* delimiters) {
    const char* set = delimiters != nullptr ? delimiters : kDefaultDelimiters;
    const std::size_t end = text.size();
    auto add = [&](std::size_t first, std::size_t last, bool keepEmpty) {
        String word(text.data() + first, last - first);
        word.Trim();
        if (keepEmpty || !word.empty())
            out.AppendElement(word);
    };
    std::size_t position = 0;
    while (position < end) {
        while (position < end && IsIn(set, text[position]))
            ++position;
        if (position == end)
            break;
        const char c = text[position];
        if (c == '"' || c == '\'') {
            const std::size_t close = text.find(c, position + 1);
            if (close == String::npos) {
                add(position, end, false);
                break;
            }
            // An empty pair of double quotes is a word; of single quotes, none.
            add(position + 1, close, c == '"');
            position = close + 1;
            continue;
        }
        std::size_t delimiter = position + 1;
        while (delimiter < end && !IsIn(set, text[delimiter]))
            ++delimiter;
        add(position, delimiter, false);
        position = delimiter + 1;
    }
}

bool ExecuteCommandLine(const char* text, DCArray<String>& results) {
    results.Resize(0);
    if (text == nullptr)
        return false;
    const String line(text);
    if (line.empty())
        return false;
    DCArray<String> words;
    TokenizeCommandLine(line, words);
    for (String& word : words)
        word.ToBackslashes();
    if (words.IsEmpty())
        return true;
    CommandBuilder* builder = FindBuilder(words[0]);
    if (builder == nullptr)
        return true;
    DCArray<String> arguments;
    for (int i = 1; i < words.GetSize(); ++i)
        arguments.AppendElement(words[i]);
    GameEngineCommand* command = builder->CreateCommand();
    const bool succeeded = command->Execute(arguments);
    results = command->mResults;
    delete command;
    return succeeded;
}

bool CommandWantsOwnThread(const char* text) {
    if (text == nullptr || text[0] == '\0')
        return false;
    const char* space = std::strchr(text, ' ');
    const String name = space != nullptr ? String(text, static_cast<std::size_t>(space - text)) : String(text);
    CommandBuilder* builder = FindBuilder(name);
    if (builder == nullptr)
        return false;
    GameEngineCommand* command = builder->CreateCommand();
    const bool ownThread = command->mbRunOnOwnThread;
    delete command;
    return ownThread;
}

bool BuildCommandLine(int count, const char* const* words, String* text, String* refused) {
    text->clear();
    for (int i = 0; i < count; ++i) {
        const String word(words[i]);
        const bool needsQuotes =
            word.empty() || word[0] == '"' || word[0] == '\'' || word.find_first_of(kDefaultDelimiters) != String::npos;
        // A quoted word is trimmed, and nothing escapes a quote inside one.
        const bool trimmed = !word.empty() && (IsIn(kBlanks, word.front()) || IsIn(kBlanks, word.back()));
        const char quote = word.find('"') == String::npos ? '"' : word.find('\'') == String::npos ? '\'' : '\0';
        if (trimmed || (needsQuotes && quote == '\0')) {
            *refused = word;
            text->clear();
            return false;
        }
        if (i != 0)
            *text += ' ';
        if (needsQuotes)
            *text += quote;
        *text += word;
        if (needsQuotes)
            *text += quote;
    }
    return true;
}
