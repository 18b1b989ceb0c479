#pragma once

#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "core/Periodic.h"
#include "core/String.h"
#include "language/TimedText.h"
#include "playback/Callbacks.h"

#include <cstdint>

// The classic dialog's bridge to the game's scripts and to its on-screen lines: the script
// callbacks fired when a dialog, branch, item or exchange begins or ends and when a choice is
// offered, a script test function, and the timed texts that play exchanges. Once per frame it
// deletes the timed texts that are done.
//
// One object for the life of the process (Get), linked on the periodic list before the engine
// runs. Main thread only.
class DialogUI : public Periodic {
public:
    // The callback lists, in the order the object holds them.
    enum CallbackList : int {
        eNewChoice,
        eDlgBegin,
        eDlgEnd,
        eBranchBegin,
        eBranchEnd,
        eItemBegin,
        eItemEnd,
        eExchangeBegin,
        eExchangeEnd,
        eCallbackListCount,
    };

    static DialogUI& Get();

    // Empties the list (deleting the callbacks it owns) and appends one that calls the script
    // function of that name with the dialog instance id. An empty name leaves the list empty.
    void SetCallback(CallbackList list, const String& functionName);
    // Calls every callback of the list, in order, with the id as an int; results are ignored.
    void Fire(CallbackList list, int dialogInstanceId);
    const Callbacks& GetCallbacks(CallbackList list) const { return mCallbacks[list]; }

    void OnNewChoice(int id) { Fire(eNewChoice, id); }
    void OnDlgBegin(int id) { Fire(eDlgBegin, id); }
    void OnDlgEnd(int id) { Fire(eDlgEnd, id); }
    void OnBranchBegin(int id) { Fire(eBranchBegin, id); }
    void OnBranchEnd(int id) { Fire(eBranchEnd, id); }
    void OnItemBegin(int id) { Fire(eItemBegin, id); }
    void OnItemEnd(int id) { Fire(eItemEnd, id); }
    void OnExchangeBegin(int id) { Fire(eExchangeBegin, id); }
    void OnExchangeEnd(int id) { Fire(eExchangeEnd, id); }

    // The test function: the reference of the named script function (0 for an empty name or a
    // missing global), the previous one released first.
    void SetDlgTestFunction(const String& functionName);
    int GetDlgTestFunction() const { return mDlgTestFunction; }
    // Forgets the reference without releasing it: the Lua state that held it is going away.
    void ForgetDlgTestFunction() { mDlgTestFunction = 0; }
    // False for reference 0; otherwise calls the function with the decimal text of value, drops
    // what it returns and answers true.
    static bool CallTestFunction(int reference, std::int32_t value);
    // Releases the reference held in slot and stores that of the named script function.
    static void SetScriptFunctionRef(const String& functionName, int& slot);

    // Appends a new timed text for the instance and exchange; null when none could be made.
    TimedText* AddTimedText(int dialogInstanceId, const TimedTextExchange* exchange);
    // The first timed text of the instance, or null.
    TimedText* FindTimedText(int dialogInstanceId) const;
    // Every timed text of the instance: its subtitle to its end, its chore killed (chore mode),
    // its remaining lines dropped.
    void StopTimedTexts(int dialogInstanceId);
    // Deletes every timed text (shut-down, the end of a run, before a saved game is restored).
    void Reset();
    int GetTimedTextCount() const { return mTimedTexts.GetSize(); }
    TimedText* GetTimedText(int index) const;

    // The dialog-choice text agent's module file, "Properties\\Modules\\module_dialog_choice.prop"
    // under the game data: parents "module_selectable.prop" and "module_text.prop" (written before
    // it; a parent not there is left out, with a warning), "Game Selectable" true, "Text Font" "Comic Sans MS_12.font",
    // "Text String" "Dialog Choice". False, with a console line, when it cannot be written.
    static constexpr const char* kChoiceModuleFile = "module_dialog_choice.prop";
    static bool WriteChoiceModuleProperties();

    // Deletes and removes the timed texts that are done, in order.
    void PeriodicCall() override;

private:
    DialogUI() = default;
    ~DialogUI() override;

    Callbacks mCallbacks[eCallbackListCount];
    std::int32_t mDlgTestFunction = 0;
    DCArray<Ptr<TimedText>> mTimedTexts;
};
