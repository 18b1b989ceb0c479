#pragma once

#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "core/String.h"
#include "dlg/data/DlgObjID.h"

class DlgContext;
class DlgInstance;
class DlgNodeCriteria;
class ScriptObject;

// What the dialog run time asks of the rest of the engine. InstallDlgDataHooks sets every entry
// to the engine's own answer; tests inject their own, and an entry they leave null falls back to
// the answer named beside it. Main thread only.
struct DlgRunServices {
    // Runs a chunk of script text; its results as text. Null: ScriptManager::Execute.
    DCArray<String> (*mpExecuteScript)(const String& text) = nullptr;
    // Seconds of game time, the time playback controllers advance by (the global time scale
    // already in, scene time scales not). Null: the engine frame clock's total.
    double (*mpGetGameTime)() = nullptr;
    // An evaluation run from start in context (mode 2, its node budget set) that stops at the
    // first node matching criteria; whether one was reached. Null: no run can be made, nothing
    // is found.
    bool (*mpEvaluateToNode)(const Ptr<DlgContext>& context, const DlgNodeCriteria& criteria,
                             const DlgObjID& start) = nullptr;
    // Starts a script text as a thread; the thread, or null when none could start. Null:
    // ScriptManager::RunScriptText.
    Ptr<ScriptObject> (*mpRunScriptText)(const String& text) = nullptr;
    // The dialog manager's steps that belong to node kinds: selected choices turned into jumps
    // before a pass, and at the end of a run its choices withdrawn (null: the choices run time's
    // own) and its pending chore cross-fade ended (null: the chore player's own).
    void (*mpProcessSelectedChoices)(const Ptr<DlgInstance>& instance) = nullptr;
    void (*mpRemoveAllChoices)(const Ptr<DlgInstance>& instance) = nullptr;
    void (*mpClearPendingCrossfade)(DlgContext* context) = nullptr;
    // The next draw of a 15-bit generator (0 to 32767), what the sequence node shuffles with.
    // Null: the engine's generator (EngineRand).
    int (*mpRandom)() = nullptr;

    // Each entry by name with whether it is set, for the start-up check.
    template <class Visit> void ForEach(Visit&& visit) const {
        visit("mpExecuteScript", mpExecuteScript != nullptr);
        visit("mpGetGameTime", mpGetGameTime != nullptr);
        visit("mpEvaluateToNode", mpEvaluateToNode != nullptr);
        visit("mpRunScriptText", mpRunScriptText != nullptr);
        visit("mpProcessSelectedChoices", mpProcessSelectedChoices != nullptr);
        visit("mpRemoveAllChoices", mpRemoveAllChoices != nullptr);
        visit("mpClearPendingCrossfade", mpClearPendingCrossfade != nullptr);
        visit("mpRandom", mpRandom != nullptr);
    }
};
static_assert(sizeof(DlgRunServices) == 8 * sizeof(void (*)()), "a new entry needs its line in ForEach");

DlgRunServices& GetDlgRunServices();
// Puts back the defaults (every entry null).
void ResetDlgRunServices();

DCArray<String> DlgExecuteScript(const String& text);
Ptr<ScriptObject> DlgRunScriptText(const String& text);
double DlgGetGameTime();
int DlgRandom();
