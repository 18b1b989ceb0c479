#include "dlg/data/DlgSystem.h"

#include "app/GameEngine.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"
#include "resources/Handle.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>

namespace {

constexpr const char kDlgSystemInfoFile[] = "dialog_system_info.prop";
constexpr const char kDlgSystemVersionKey[] = "Dialog System Version";

std::atomic<int> sDialogSystemVersion{eDlgSystemUnread};
std::atomic<bool> sbScriptNodeBlockingDefault{false};
std::atomic<bool> sbDlgDebuggingMode{false};

struct DlgNodeTypeName {
    const char* mpName;
    int mType;
};
constexpr DlgNodeTypeName kDlgNodeTypeNames[] = {
    {"choices", 1}, {"conditional", 2}, {"chore", 3},     {"exchange", 4}, {"exit", 5},  {"idle", 6},  {"jump", 7},
    {"logic", 8},   {"script", 9},      {"sequence", 10}, {"start", 11},   {"text", 12}, {"wait", 13}, {"parallel", 16},
};

int ReadDialogSystemVersion() {
    int version = eDlgSystemClassic;
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem == nullptr || !fileSystem->FileExists(String(kDlgSystemInfoFile)))
        return version;
    Handle<PropertySet> info{String(kDlgSystemInfoFile)};
    if (PropertySet* set = info.GetObject()) {
        int stored = 0;
        if (set->GetKeyValue<int>(Symbol(kDlgSystemVersionKey), stored, true))
            version = stored;
    }
    return version;
}

// One kind of span, open...close, until none is left.
void StripSpans(String& text, char open, char close) {
    for (;;) {
        const std::size_t first = text.find(open);
        const std::size_t last = text.find(close);
        if (first == String::npos || last == String::npos || last <= first)
            return;
        std::size_t before = 0;
        while (before < first && text[first - 1 - before] == ' ')
            ++before;
        std::size_t after = 0;
        while (last + 1 + after < text.size() && text[last + 1 + after] == ' ')
            ++after;
        // One blank stays between the words around the span, two after a sentence's end.
        const bool sentenceEnd = before < first && text[first - 1 - before] == '.';
        const std::size_t kept = sentenceEnd ? 2 : 1;
        std::size_t start = first;
        std::size_t end = last + 1;
        if (before + after > kept) {
            const std::size_t extra = before + after - kept;
            const std::size_t widenBefore = std::min(before, extra);
            start -= widenBefore;
            end += std::min(after, extra - widenBefore);
        }
        text.erase(start, end - start);
    }
}

} // namespace

void ResetDialogSystemVersion() {
    sDialogSystemVersion = eDlgSystemUnread;
}

int GetDialogSystemVersion() {
    return sDialogSystemVersion;
}

bool IsDlg20SystemEnabled() {
    if (sDialogSystemVersion < 0)
        sDialogSystemVersion = ReadDialogSystemVersion();
    return sDialogSystemVersion == eDlgSystem20;
}

void SetDlg20SystemEnabled(bool on) {
    if (sDialogSystemVersion == eDlgSystem20) {
        if (!on)
            ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kDlgSystem, "Can't disable Dialog 2.0 once enabled\n");
        return;
    }
    if (!on)
        return;
    ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kDlgSystem, "Dialog 2.0 Enabled\n");
    sDialogSystemVersion = eDlgSystem20;
    // With Dialog 2.0 on, the language applies to the newer language databases.
    GameEngine::SelectSystemLanguageDatabase();
}

void SetScriptNodeBlockingDefault(bool blocking) {
    sbScriptNodeBlockingDefault = blocking;
}

bool GetScriptNodeBlockingDefault() {
    return sbScriptNodeBlockingDefault;
}

void SetDlgDebuggingMode(bool on) {
    sbDlgDebuggingMode = on;
}

bool GetDlgDebuggingMode() {
    return sbDlgDebuggingMode;
}

int DlgNodeTypeFromName(const String& name, bool exact) {
    for (const DlgNodeTypeName& entry : kDlgNodeTypeNames) {
        const String entryName(entry.mpName);
        if (exact ? name == entryName : name.EqualsNoCase(entryName))
            return entry.mType;
    }
    return kDlgNodeTypeNone;
}

int DlgCallbackNodeTypeFromName(const String& name) {
    if (name.EqualsNoCase(String("all")))
        return kDlgNodeTypeAll;
    return DlgNodeTypeFromName(name, false);
}

void StripBracketedText(String& text) {
    StripSpans(text, '[', ']');
    StripSpans(text, '{', '}');
    constexpr const char kBlanks[] = " \t\r\n";
    const std::size_t begin = text.find_first_not_of(kBlanks);
    if (begin == String::npos) {
        text.clear();
        return;
    }
    const std::size_t end = text.find_last_not_of(kBlanks);
    text = String(std::string_view(text).substr(begin, end - begin + 1));
}

void CleanDisplayText(String& text) {
    StripBracketedText(text);
}
