#include "language/DialogUI.h"

#include "app/DefaultPropertyFile.h"
#include "core/Console.h"
#include "core/Symbol.h"
#include "language/Font.h"
#include "meta/MetaClassDescription_Typed.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"
#include "resources/Handle.h"
#include "script/LUAFunction.h"
#include "script/ScriptManager.h"

#include <cstdio>

DialogUI& DialogUI::Get() {
    // Never destroyed: callbacks and references must not outlive the pools and the state they
    // came from at process exit.
    static DialogUI* sDialogUI = new DialogUI();
    return *sDialogUI;
}

DialogUI::~DialogUI() {
    if (mDlgTestFunction > 0)
        ScriptManager::ReleaseRef(mDlgTestFunction);
    mTimedTexts.ClearElements();
}

void DialogUI::SetCallback(CallbackList list, const String& functionName) {
    if (list < 0 || list >= eCallbackListCount)
        return;
    mCallbacks[list].Clear();
    if (!functionName.empty())
        mCallbacks[list].Add(new LUAFunction(functionName));
}

void DialogUI::Fire(CallbackList list, int dialogInstanceId) {
    if (list < 0 || list >= eCallbackListCount)
        return;
    const std::int32_t id = dialogInstanceId;
    mCallbacks[list].Call(&id, GetMetaClassDescription<std::int32_t>());
}

void DialogUI::SetScriptFunctionRef(const String& functionName, int& slot) {
    // 0 is no reference: releasing it would corrupt Lua's free list.
    if (slot > 0)
        ScriptManager::ReleaseRef(slot);
    slot = ScriptManager::GetFunctionRef(functionName);
}

void DialogUI::SetDlgTestFunction(const String& functionName) {
    int reference = mDlgTestFunction;
    SetScriptFunctionRef(functionName, reference);
    mDlgTestFunction = reference;
}

bool DialogUI::CallTestFunction(int reference, std::int32_t value) {
    if (reference == 0)
        return false;
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    ScriptManager::CallRef(reference, String(text));
    return true;
}

TimedText* DialogUI::AddTimedText(int dialogInstanceId, const TimedTextExchange* exchange) {
    auto* text = new TimedText(dialogInstanceId, exchange);
    const int count = mTimedTexts.GetSize();
    const Ptr<TimedText> pointer(text);
    mTimedTexts.AddElement(count, nullptr, &pointer, nullptr);
    if (mTimedTexts.GetSize() == count) {
        delete text; // the array could not grow
        return nullptr;
    }
    return text;
}

TimedText* DialogUI::FindTimedText(int dialogInstanceId) const {
    for (const Ptr<TimedText>& text : mTimedTexts) {
        if (text && text->GetDialogInstanceID() == dialogInstanceId)
            return text.Get();
    }
    return nullptr;
}

TimedText* DialogUI::GetTimedText(int index) const {
    return index >= 0 && index < mTimedTexts.GetSize() ? mTimedTexts[index].Get() : nullptr;
}

void DialogUI::StopTimedTexts(int dialogInstanceId) {
    for (const Ptr<TimedText>& text : mTimedTexts) {
        if (text && text->GetDialogInstanceID() == dialogInstanceId)
            text->StopPlayback();
    }
}

void DialogUI::Reset() {
    while (!mTimedTexts.IsEmpty()) {
        TimedText* text = mTimedTexts[0].Get();
        mTimedTexts.RemoveElement(0);
        delete text;
    }
}

void DialogUI::PeriodicCall() {
    int index = 0;
    while (index < mTimedTexts.GetSize()) {
        TimedText* text = mTimedTexts[index].Get();
        if (text == nullptr || text->IsDone()) {
            mTimedTexts.RemoveElement(index);
            delete text;
            continue;
        }
        ++index;
    }
}

bool DialogUI::WriteChoiceModuleProperties() {
    return WriteDefaultPropertyFile(
        FileSysBase::kRootGameData, "game data folder", "Properties\\Modules\\", kChoiceModuleFile,
        [](PropertySet& set) {
            // The module files are written in an order that puts these two first.
            for (const char* name : {"module_selectable.prop", "module_text.prop"}) {
                const Handle<PropertySet> parent{String(name)};
                set.AddParent(parent, false);
                if (!set.IsParent(parent, false))
                    ConsoleLog(ConsoleLevel::kMessage, nullptr,
                               "Warning: \"%s\" is written without its parent \"%s\"\n", kChoiceModuleFile, name);
            }
            set.SetKeyValue<bool>(Symbol("Game Selectable"), true, true);
            set.SetKeyValue<Handle<Font>>(Symbol("Text Font"), Handle<Font>(String("Comic Sans MS_12.font")), true);
            set.SetKeyValue<String>(Symbol("Text String"), String("Dialog Choice"), true);
        });
}
