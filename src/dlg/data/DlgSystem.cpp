#include "dlg/data/DlgSystem.h"

#include "app/GameEngine.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "language/LineText.h"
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

void CleanDisplayText(String& text) {
    StripBracketedText(text);
}
