#pragma once

#include "dlg/data/DlgChildClassInfo.h"
#include "dlg/data/DlgNodeCancelChoices.h"
#include "dlg/data/DlgNodeChoices.h"
#include "dlg/data/DlgNodeChore.h"
#include "dlg/data/DlgNodeClassInfo.h"
#include "dlg/data/DlgNodeConditional.h"
#include "dlg/data/DlgNodeExchange.h"
#include "dlg/data/DlgNodeExit.h"
#include "dlg/data/DlgNodeIdle.h"
#include "dlg/data/DlgNodeJump.h"
#include "dlg/data/DlgNodeLogic.h"
#include "dlg/data/DlgNodeNotes.h"
#include "dlg/data/DlgNodeParallel.h"
#include "dlg/data/DlgNodeScript.h"
#include "dlg/data/DlgNodeSequence.h"
#include "dlg/data/DlgNodeStart.h"
#include "dlg/data/DlgNodeText.h"
#include "dlg/data/DlgNodeWait.h"

using DlgNodeFactoryCancelChoices = DlgNodeFactoryOf<DlgNodeCancelChoices>;
using DlgNodeFactoryChoices = DlgNodeFactoryOf<DlgNodeChoices>;
using DlgNodeFactoryConditional = DlgNodeFactoryOf<DlgNodeConditional>;
using DlgNodeFactoryChore = DlgNodeFactoryOf<DlgNodeChore>;
using DlgNodeFactoryExchange = DlgNodeFactoryOf<DlgNodeExchange>;
using DlgNodeFactoryExit = DlgNodeFactoryOf<DlgNodeExit>;
using DlgNodeFactoryIdle = DlgNodeFactoryOf<DlgNodeIdle>;
using DlgNodeFactoryJump = DlgNodeFactoryOf<DlgNodeJump>;
using DlgNodeFactoryLogic = DlgNodeFactoryOf<DlgNodeLogic>;
using DlgNodeFactoryNotes = DlgNodeFactoryOf<DlgNodeNotes>;
using DlgNodeFactoryScript = DlgNodeFactoryOf<DlgNodeScript>;
using DlgNodeFactorySequence = DlgNodeFactoryOf<DlgNodeSequence>;
using DlgNodeFactoryParallel = DlgNodeFactoryOf<DlgNodeParallel>;
using DlgNodeFactoryStart = DlgNodeFactoryOf<DlgNodeStart>;
using DlgNodeFactoryText = DlgNodeFactoryOf<DlgNodeText>;
using DlgNodeFactoryWait = DlgNodeFactoryOf<DlgNodeWait>;

// Fills the records of the sixteen node kinds and of the six node-children kinds and enters them,
// in their fixed order, into the node and child registries (emptied first, so filling twice
// does not list a kind twice). The folder child's record stays unfilled and unregistered.
// Done when the dialog manager starts; main thread only.
void FillDlgClassRegistries();
// Empties both registries; the records keep what they were filled with.
void EmptyDlgClassRegistries();

// The kind's factory, one per node kind.
template <class Kind> DlgNodeFactory* GetDlgNodeFactory() {
    static DlgNodeFactoryOf<Kind> sFactory;
    return &sFactory;
}
