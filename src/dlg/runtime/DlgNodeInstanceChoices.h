#pragma once

#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "dlg/data/DlgObjID.h"
#include "dlg/runtime/DlgChildInstance.h"
#include "dlg/runtime/DlgConditionInstance.h"
#include "dlg/runtime/DlgExecutor.h"
#include "dlg/runtime/DlgNodeInstance.h"
#include "meta/MetaName.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"

class DlgChoice;
class DlgNodeCancelChoices;
class DlgNodeChoices;

// One offered choice: the instances of its conditions (a player-input condition gets a fresh input
// id), the choice as a child of its choices node, and what the game shows it with. It holds the
// node instance that offered it, so that instance (and its evaluation executor) lives while the
// choice is offered. Counted on its context part. Main thread only.
class DlgChoiceInstance : public DlgConditionSetInstance, public DlgChildInstance {
public:
    DlgChoiceInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node, const DlgObjID& choiceID,
                      const DlgChoice* choice);
    ~DlgChoiceInstance() override;

    // The choices node, from the offering instance's dialog (loaded on demand); null when either is
    // gone.
    DlgNodeChoices* GetChoicesNode() const;
    // The choice in that node's choices; null when it is gone.
    DlgChoice* GetChoice() const;
    // The text of the first line of the first exchange a run from the choice reaches; "" when none
    // is reached or the line has no text.
    String GetFirstLineText() const;
    // Replaces the presentation values with source's keys (its parents' too), source's parents
    // joining as parents. Null empties them.
    void SetPresentationProps(PropertySet* source);

    DlgObjID mChoicesNodeID;
    DlgObjID mChoiceID;
    PropertySet mPresentationProps;
    Ptr<DlgContext> mpOwner;
};
META_TYPE_NAME(DlgChoiceInstance, "class DlgChoiceInstance");

using DlgChoiceArray = DCArray<Ptr<DlgChoiceInstance>>;

// A choices node in a run: offers every visible choice whose chain reaches an action node, and is
// done at once; the offers outlive it. They live in the run's transient properties under
// kActiveChoicesKey, a nested set holding per choices-node id (as a Symbol key) a DlgChoiceArray
// in offer order. A second set under kPendingChoicesKey is made, emptied and dropped with it and
// never holds choices. Evaluation runs offer nothing. Main thread only.
class DlgNodeInstanceChoices : public DlgNodeInstance {
public:
    static constexpr const char* kActiveChoicesKey = "dlg active instance choices";
    static constexpr const char* kPendingChoicesKey = "dlg pending instance choices";
    static constexpr const char* kPresentationPropsName = "module_dlg_choice_presentation.prop";

    DlgNodeInstanceChoices(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node);

    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
    int Update() override;
    // A choice (its DlgChoiceInstance), a pre-choice or a post-choice, looked up in that order.
    void CreateChildInstance(Ptr<DlgChildInstance>& out, const DlgObjID& childID) override;

    DlgNodeChoices* GetChoicesNode() const;
    // The ids of the choices now visible, in set order.
    void GetVisibleChoiceIDs(DCArray<DlgObjID>& out);
    // Offers each of the choices that leads to an action node; the choices-available callbacks run
    // once with the run id when one of them waits on player input.
    void CreateChoiceInstances(const DCArray<DlgObjID>& ids);
    void AddChoice(const Ptr<DlgChoiceInstance>& choice, Symbol setKey);

    // The run's choice sets; context is any context of the run.
    // The nested set under key, made empty when absent; null without a context or transient set.
    static PropertySet* GetChoiceSet(DlgContext* context, Symbol key);
    static void ClearChoiceSet(DlgContext* context, Symbol key);
    // The array under nodeKey, made empty when absent.
    static DlgChoiceArray* GetChoiceArray(PropertySet* set, Symbol nodeKey);
    // Releases the array's choices and drops the key; nothing when absent.
    static void RemoveChoiceArray(PropertySet* set, Symbol nodeKey);
    static void RemoveNodeChoices(DlgContext* context, Symbol setKey, Symbol nodeKey);
    static void RemoveChoiceSet(DlgContext* context, Symbol setKey);
    // Both sets dropped: what the end of a run does.
    static void RemoveAllChoices(DlgContext* context);
    // Both sets emptied (their keys stay), then the choices-changed callbacks with the run id.
    static void CancelChoices(DlgContext* context);

    // The manager's step before each pass: every offered choice whose conditions now hold asks
    // the run to jump to its chain (behind a visible pre-choice, before a visible post-choice), and
    // its node's offers are all withdrawn. Choices are looked at by ascending node id, then in
    // offer order; equal priorities keep that order, so the first passing choice is carried out.
    static void ProcessSelectedChoices(const Ptr<DlgContext>& instance);
    // The run's offered choices: grouped by ascending node id, each group in offer order.
    static void GetActiveChoices(DlgContext* context, DlgChoiceArray& out);

    // The set's keys that hold a value (keys dropped but not yet freed left out).
    static void GetLiveKeys(PropertySet& set, Set<Symbol>& out);

private:
    DlgExecutor mExecutor;
};

// A cancel-choices node in a run: withdraws every choice its run offers, whichever node offered it.
class DlgNodeInstanceCancelChoices : public DlgNodeInstance {
public:
    using DlgNodeInstance::DlgNodeInstance;

    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
    int Update() override;

    DlgNodeCancelChoices* GetCancelChoicesNode() const;
};

// The choice presentation module's property set ("module_dlg_choice_presentation.prop"): its keys
// are those choices gather presentation values for. Its one parent is the preferences' "Choice
// Presentation Properties" set: Refresh reads the preference, Set (the preference's key callback)
// takes the new value; a set that is not loaded changes nothing.
Handle<PropertySet> GetChoicePresentationProps();
void RefreshChoicePresentationParent();
void SetChoicePresentationParent(const Handle<PropertySet>& parent);
