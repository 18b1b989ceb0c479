#pragma once

// What the dlg_nodes fuzz target reads and its seed writer writes: a sequence node, a parallel
// node, a conditional node, a wait node, a logic node, a chore node, an exchange node, an idle node
// and a choices node, one after the other in one stream body.
#include "dlg/data/DlgChoice.h"
#include "dlg/data/DlgConditionInput.h"
#include "dlg/data/DlgConditionRule.h"
#include "dlg/data/DlgConditionTime.h"
#include "dlg/data/DlgConditionalCase.h"
#include "dlg/data/DlgNodeChoices.h"
#include "dlg/data/DlgNodeChore.h"
#include "dlg/data/DlgNodeConditional.h"
#include "dlg/data/DlgNodeExchange.h"
#include "dlg/data/DlgNodeIdle.h"
#include "dlg/data/DlgNodeLogic.h"
#include "dlg/data/DlgNodeParallel.h"
#include "dlg/data/DlgNodeSequence.h"
#include "dlg/data/DlgNodeWait.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "record_stream_support.h"
#include "testsupport/StreamTestFiles.h"

#include <cstdlib>

namespace DlgNodesFuzz {

struct Contents {
    DlgNodeSequence mSequence;
    DlgNodeParallel mParallel;
    DlgNodeConditional mConditional;
    DlgNodeWait mWait;
    DlgNodeLogic mLogic;
    DlgNodeChore mChore;
    DlgNodeExchange mExchange;
    DlgNodeIdle mIdle;
    DlgNodeChoices mChoices;
};

using RecordStream::Serialize;

// False when any node failed; all are serialised regardless.
inline bool SerializeAll(Contents& contents, MetaStream& stream) {
    bool ok = Serialize(contents.mSequence, stream);
    ok &= Serialize(contents.mParallel, stream);
    ok &= Serialize(contents.mConditional, stream);
    ok &= Serialize(contents.mWait, stream);
    ok &= Serialize(contents.mLogic, stream);
    ok &= Serialize(contents.mChore, stream);
    ok &= Serialize(contents.mExchange, stream);
    ok &= Serialize(contents.mIdle, stream);
    ok &= Serialize(contents.mChoices, stream);
    return ok;
}

// The body a write produces and the class table it lists (through the memory file system); ok
// is false when a serialise failed or a property set flagged never to be written was met.
inline RecordStream::Written Write(Contents& contents, bool* ok = nullptr) {
    return RecordStream::WriteWith([&](MetaStream& stream) { return SerializeAll(contents, stream); }, ok);
}

// Contents with something in every part: children of each kind, conditions of each kind, a
// visibility rule, property sets.
inline void Fill(Contents& contents) {
    auto* element = new DlgNodeSequence::Element();
    element->mDlgObjID = DlgObjID(Symbol("element"));
    element->mRepeat = DlgNodeSequence::Element::eMaxPlusOne;
    element->mVisCond.GetRule()->mName = "visible";
    element->mVisCond.GetRule()->mConditions.mLogicGroups.AddNewElement();
    contents.mSequence.mElements.AddChild(element);
    contents.mSequence.mElemUseCriteria.mClassIDs.insert(12);
    contents.mSequence.mDlgObjectProps.GetProps(DlgObjectProps::eUserProps)->SetKeyValue(Symbol("k"), 3, true);
    contents.mParallel.mPElements.AddChild(new DlgNodeParallel::PElement());
    contents.mConditional.mCases.AddChild(new DlgConditionalCase());
    contents.mWait.AddCondition(new DlgConditionTime());
    contents.mWait.AddCondition(new DlgConditionInput());
    auto* rule = new DlgConditionRule();
    rule->mRule.mName = "ready";
    contents.mWait.AddCondition(rule);
    contents.mLogic.mRule.mName = "logic";
    contents.mChore.mPriority = 5;
    DlgNodeExchange::Entry* entry = contents.mExchange.mEntries.AddNewElement();
    entry->mID = 1;
    entry->mType = DlgNodeExchange::Entry::eLine;
    contents.mIdle.mOverrideOptionTime = DlgNodeIdle::eOverride;
    auto* choice = new DlgChoice();
    choice->mName = Symbol("choice");
    choice->AddCondition(new DlgConditionInput());
    contents.mChoices.mChoices.AddChild(choice);
    contents.mChoices.mPreChoice.AddChild(new DlgChoicesChildPre());
    contents.mChoices.mPostChoice.AddChild(new DlgChoicesChildPost());
}

} // namespace DlgNodesFuzz
