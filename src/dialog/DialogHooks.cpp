#include "dialog/DialogHooks.h"

#include "dialog/DialogItem.h"
#include "dialog/DialogResource.h"
#include "dialog/DialogStageDirections.h"
#include "dialog/DialogTextSource.h"
#include "language/LanguageHooks.h"
#include "meta/RegisterTypes.h"

void RegisterDialogTypes() {
    RegisterTypes<DialogItem::EnumPlaybackMode, LanguageResourceProxy, NoteCollection, DialogExchange::ExchangeElem,
                  DArray<DialogExchange::ExchangeElem>, DialogBase, DialogDialog, DialogBranch, DialogItem,
                  DialogExchange, DialogLine, DialogText, DialogResource>();
}

void InstallDialogHooks() {
    LanguageHooks language = GetLanguageHooks();
    language.mpReadSilentDirection = &ReadSilentDirectionWithGrammar;
    language.mpBindTextDialogFileKey = &BindTextDialogFileKey;
    language.mpAddTextDialogFileKey = &AddTextDialogFileKey;
    language.mpFindDialogText = &FindDialogTextForTextObject;
    SetLanguageHooks(language);
}
