#pragma once

// What the dlg_document fuzz target reads and its seed writer writes: one dialog document with
// folders and nodes of several kinds.
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgChoice.h"
#include "dlg/data/DlgConditionInput.h"
#include "dlg/data/DlgConditionalCase.h"
#include "dlg/data/DlgFolderChild.h"
#include "dlg/data/DlgNodeCancelChoices.h"
#include "dlg/data/DlgNodeChoices.h"
#include "dlg/data/DlgNodeChore.h"
#include "dlg/data/DlgNodeConditional.h"
#include "dlg/data/DlgNodeExchange.h"
#include "dlg/data/DlgNodeExit.h"
#include "dlg/data/DlgNodeSequence.h"
#include "dlg/data/DlgNodeText.h"
#include "record_stream_support.h"

namespace DlgDocumentFuzz {

inline RecordStream::Written Write(Dlg& dlg, bool* ok = nullptr) {
    return RecordStream::WriteWith([&](MetaStream& stream) { return RecordStream::Serialize(dlg, stream); }, ok);
}

// Two folders (one empty), a choices node with its three sets, a sequence with an element, a
// conditional with a case, a text, a cancel-choices and an exit node; a line in the database;
// an exchange with a line and a note; two chore nodes whose links loop.
inline void Fill(Dlg& dlg) {
    dlg.mName = "fuzz.dlog";
    dlg.mLangDB.mLanguageResources[3].mID = 3;
    auto* folder = new DlgFolder();
    folder->mName = Symbol("main");
    auto* head = new DlgFolderChild();
    head->mLink.mDlgObjID = DlgObjID(Symbol("choices"));
    folder->AddChild(head);
    dlg.mFolders.AppendElement(folder);
    dlg.mFolders.AppendElement(new DlgFolder());

    auto* choices = new DlgNodeChoices();
    choices->mDlgObjID = DlgObjID(Symbol("choices"));
    auto* choice = new DlgChoice();
    choice->AddCondition(new DlgConditionInput());
    choices->mChoices.AddChild(choice);
    choices->mPreChoice.AddChild(new DlgChoicesChildPre());
    choices->mPostChoice.AddChild(new DlgChoicesChildPost());
    dlg.mNodes.AppendElement(choices);
    auto* sequence = new DlgNodeSequence();
    sequence->mElements.AddChild(new DlgNodeSequence::Element());
    dlg.mNodes.AppendElement(sequence);
    auto* conditional = new DlgNodeConditional();
    conditional->mCases.AddChild(new DlgConditionalCase());
    dlg.mNodes.AppendElement(conditional);
    auto* text = new DlgNodeText();
    text->mLangResProxy.mID = 3;
    dlg.mNodes.AppendElement(text);
    auto* cancel = new DlgNodeCancelChoices();
    cancel->mCancelGroup = 4;
    dlg.mNodes.AppendElement(cancel);
    dlg.mNodes.AppendElement(new DlgNodeExit());
    auto* exchange = new DlgNodeExchange();
    exchange->mDlgObjID = DlgObjID(Symbol("exchange"));
    exchange->GetLineCollection().AddLine()->mLangResProxy.mID = 3;
    Note* note = nullptr;
    exchange->GetNoteCollection().AddNote(&note);
    note->mName = "note";
    for (int type : {DlgNodeExchange::Entry::eLine, DlgNodeExchange::Entry::eNote}) {
        DlgNodeExchange::Entry* entry = exchange->mEntries.AddNewElement();
        entry->mID = 1;
        entry->mType = type;
    }
    dlg.mNodes.AppendElement(exchange);
    for (const char* name : {"loop a", "loop b"}) {
        auto* chore = new DlgNodeChore();
        chore->mDlgObjID = DlgObjID(Symbol(name));
        const DlgObjID other(Symbol(name[5] == 'a' ? "loop b" : "loop a"));
        chore->mPrev.mDlgObjID = other;
        chore->mNext.mDlgObjID = other;
        dlg.mNodes.AppendElement(chore);
    }
    dlg.RebuildTables();
}

} // namespace DlgDocumentFuzz
