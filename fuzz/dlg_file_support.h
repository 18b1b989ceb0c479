#pragma once

// What the dlg_file fuzz target and its seed writer share: the types a classic dialog resource
// can name and the resource the seeds are written from.
#include "dialog/DialogHooks.h"
#include "dialog/DialogResource.h"
#include "rules_stream_support.h"
#include "services/Note.h"
#include "services/Rule.h"

namespace DlgFileFuzz {

inline void RegisterTypes() {
    RulesStreamFuzz::RegisterTypes();
    RegisterDialogTypes();
}

// Every kind of element: a dialog of two branches (ordinary, enter and exit items), an item
// whose exchange mixes lines and notes, a solo item, a text; rules on an item and a line, a
// style-guide list, an older single enter id, and an element nothing reaches.
inline void FillSeed(DialogResource& resource) {
    DialogDialog* dialog = nullptr;
    resource.NewDialog(String("intro"), &dialog);
    dialog->mUID = 1;
    DialogBranch* start = dialog->GetBranch(0).Get();
    start->mUID = 2;
    DialogBranch* second = dialog->AddBranch().Get();
    second->mUID = 3;
    second->mEnterItemID = 9;
    DialogItem* item = nullptr;
    start->mItems.Add(resource.NewItem(&item));
    item->mName = "greeting";
    item->mUID = 4;
    item->GetOrCreateRule()
        ->mConditions.GetItem(String("Game Logic"), true)
        ->SetKeyValue<int>(Symbol("Score"), 3, true);
    item->mpStyleGuideRefs = new DCArray<StyleGuideRef>();
    item->mpStyleGuideRefs->AddNewElement();
    DialogItem* enter = nullptr;
    second->mEnterItems.Add(resource.NewItem(&enter));
    enter->mName = "hello";
    second->mExitItems.Add(resource.NewItem());
    DialogExchange* exchange = nullptr;
    item->mExchanges.Add(resource.NewExchange(&exchange));
    exchange->mUID = 5;
    DialogLine* line = nullptr;
    exchange->mElems.Add({resource.NewLine(&line), DialogExchange::ExchangeElem::eLine});
    line->mLangResProxy.mLangID = 1234;
    Note* note = nullptr;
    exchange->mElems.Add({exchange->mNotes.AddNote(&note), DialogExchange::ExchangeElem::eNote});
    note->mName = "remark";
    exchange->mElems.Add({resource.NewLine(), DialogExchange::ExchangeElem::eLine});
    resource.NewSoloItem(String("aside"));
    resource.NewText(String("sign"));
    resource.NewBranch(); // reached by nothing
}

} // namespace DlgFileFuzz
