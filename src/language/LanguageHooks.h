#pragma once

#include "core/String.h"

#include <cstdint>
#include <vector>

class LanguageDB;
class LanguageRes;

// What the language library asks of the libraries above it. Each hook is set by the
// Install<Lib>Hooks() of the library named beside it, through SetLanguageHooks. Main thread only.
struct LanguageHooks {
    // dlg data (the language lookup map, not there yet): the record of id in the language database
    // of the dialog the lookup map names for it, and that database. Null: the map is skipped.
    LanguageRes* (*mpFindInLookupMap)(std::uint32_t id, LanguageDB** database) = nullptr;
    // dlg runtime (the dialog manager, not there yet): whether an alias may lead to a further alias.
    // Null: one alias step.
    bool (*mpAllowEndlessAliasChain)() = nullptr;
    // dlg data: the language database of every dialog file of the mounted directories, in name
    // order, loading the dialogs. Null: only the loaded databases are searched by name.
    void (*mpCollectDialogDatabases)(std::vector<LanguageDB*>& databases) = nullptr;

    template <class Visit> void ForEach(Visit&& visit) const {
        visit("mpFindInLookupMap", mpFindInLookupMap != nullptr);
        visit("mpAllowEndlessAliasChain", mpAllowEndlessAliasChain != nullptr);
        visit("mpCollectDialogDatabases", mpCollectDialogDatabases != nullptr);
    }
};
static_assert(sizeof(LanguageHooks) == 3 * sizeof(void (*)()), "a new hook needs its line in ForEach");

const LanguageHooks& GetLanguageHooks();
// Replaces every hook at once. Install<Lib>Hooks() only (tests excepted).
void SetLanguageHooks(const LanguageHooks& hooks);

// Makes the language types the engine registers known to the registry: LanguageRes (found
// by its extension "lang"), LanguageDB ("landb"), LanguageResProxy, Map<int,LanguageResource>
// and TextAlignmentType. Calling it again changes nothing.
void RegisterLanguageTypes();

// What language answers for app: the language names and the "Game Language" callbacks.
void InstallLanguageHooks();
