// Editing the elements of a dialog resource: names of new and pasted elements, deep copies under
// new ids, moves, background chores, dependent visibility and style overrides.
#include "chore/Chore.h"
#include "chore/StyleGuide.h"
#include "dialog/DialogHooks.h"
#include "dialog/DialogResource.h"
#include "language/LanguageDatabase.h"
#include "meta/Meta.h"
#include "meta/TypedObjectCollection.h"
#include "services/Note.h"
#include "services/Rule.h"
#include "testsupport/ObjectCacheTest.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const kDialogChannel = "Dialog System";

std::vector<int> IdList(const DArray<int>& ids) {
    return std::vector<int>(ids.begin(), ids.end());
}

template <class T>
std::vector<std::string> Names(const DialogResource& resource, const Map<int, Ptr<T>>& map, const DArray<int>& ids) {
    std::vector<std::string> names;
    for (int id : ids) {
        const auto found = map.find(id);
        names.push_back(found != map.end() ? found->second->mName.c_str() : "<missing>");
    }
    (void)resource;
    return names;
}

std::vector<std::string> BranchNames(const DialogDialog& dialog) {
    return Names(*dialog.GetResource(), dialog.GetResource()->mResBranches, dialog.mBranches);
}

// (type, id) of each element of an exchange.
std::vector<std::pair<int, int>> Elems(const DialogExchange& exchange) {
    std::vector<std::pair<int, int>> elems;
    for (const DialogExchange::ExchangeElem& elem : exchange.mElems)
        elems.emplace_back(elem.mType, elem.mID);
    return elems;
}

class DialogEditingTest : public ObjectCacheTest {
protected:
    DialogEditingTest() { RegisterDialogTypes(); }

    // An item of the list with one exchange of lines with the given record ids.
    DialogItem* AddItem(DialogBranch& branch, DArray<int>& list, const char* name, std::vector<int> lines) {
        DialogItem* item = nullptr;
        list.Add(mResource.NewItem(&item));
        item->mName = name;
        item->mParentUID = branch.mUID;
        Ptr<DialogExchange> exchange = item->AddNewExchange();
        for (int id : lines)
            exchange->AddLine()->mLangResProxy.mLangID = id;
        return item;
    }

    DialogResource mResource;
};

} // namespace

TEST_F(DialogEditingTest, ANewDialogHasOneStartBranchAndNumbersNewBranchesIgnoringCase) {
    DialogDialog* dialog = nullptr;
    mResource.NewDialog(String("talk"), &dialog);
    EXPECT_EQ(BranchNames(*dialog), (std::vector<std::string>{"START"}));
    ASSERT_NE(dialog->GetStartBranch(), nullptr);
    EXPECT_EQ(dialog->GetStartBranch().Get(), dialog->GetBranch(0).Get());

    for (int i = 0; i < 3; ++i)
        dialog->AddBranch();
    EXPECT_EQ(BranchNames(*dialog), (std::vector<std::string>{"START", "branch 1", "branch 2", "branch 3"}));

    DialogDialog* other = nullptr;
    mResource.NewDialog(String("other"), &other);
    other->AddBranch()->mName = "Branch 2";
    other->AddBranch();
    other->AddBranch();
    EXPECT_EQ(BranchNames(*other), (std::vector<std::string>{"START", "Branch 2", "branch 1", "branch 3"}));
}

TEST_F(DialogEditingTest, DuplicatingABranchNumbersTheNameAndCopiesItsItemsUnderNewIds) {
    DialogDialog* dialog = nullptr;
    mResource.NewDialog(String("talk"), &dialog);
    dialog->mUID = 7;
    DialogBranch* start = dialog->GetBranch(0).Get();
    start->mEnterScript = "OnEnter()";
    DialogItem* hello = AddItem(*start, start->mEnterItems, "hello", {20, 21});

    Ptr<DialogBranch> first = dialog->DuplicateBranch(start);
    Ptr<DialogBranch> second = dialog->DuplicateBranch(start);
    EXPECT_EQ(BranchNames(*dialog), (std::vector<std::string>{"START", "START1", "START2"}));
    EXPECT_EQ(dialog->DuplicateBranch(nullptr), nullptr);

    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->mEnterScript, "OnEnter()");
    EXPECT_EQ(second->mParentUID, 7u);
    ASSERT_EQ(second->mEnterItems.GetSize(), 1);
    EXPECT_NE(second->mEnterItems[0], start->mEnterItems[0]);
    EXPECT_NE(second->mEnterItems[0], first->mEnterItems[0]);
    Ptr<DialogItem> copied = second->GetItemAt(second->mEnterItems, 0);
    EXPECT_EQ(copied->mName, "hello");
    ASSERT_NE(copied->GetExchangeAt(0), nullptr);
    EXPECT_NE(copied->mExchanges[0], hello->mExchanges[0]);
    EXPECT_EQ(copied->GetExchangeAt(0)->GetLine(1)->mLangResProxy.mLangID, 21);
    EXPECT_NE(copied->GetExchangeAt(0)->GetLine(1).Get(), hello->GetExchangeAt(0)->GetLine(1).Get());
}

TEST_F(DialogEditingTest, BranchesMoveWithinTheDialogAndRemovalTakesThemOutOfTheResource) {
    DialogDialog* dialog = nullptr;
    mResource.NewDialog(String("talk"), &dialog);
    dialog->mUID = 3;
    Ptr<DialogBranch> start = dialog->GetBranch(0);
    start->mParentUID = 3;
    Ptr<DialogBranch> one = dialog->AddBranch();
    Ptr<DialogBranch> two = dialog->AddBranch();
    const std::vector<int> order = IdList(dialog->mBranches);

    EXPECT_FALSE(dialog->MoveBranch(start.Get(), true));
    EXPECT_EQ(IdList(dialog->mBranches), order);
    EXPECT_TRUE(dialog->MoveChild(start->GetID(), true)) << "a child that cannot move still answers true";
    EXPECT_FALSE(dialog->MoveChild(999, true));
    EXPECT_FALSE(dialog->MoveBranch(two.Get(), false));
    EXPECT_TRUE(dialog->MoveBranch(start.Get(), false));
    EXPECT_EQ(BranchNames(*dialog), (std::vector<std::string>{"branch 1", "START", "branch 2"}));
    EXPECT_TRUE(start->Move(true)) << "Move goes through the parent's MoveChild";
    EXPECT_EQ(BranchNames(*dialog), (std::vector<std::string>{"START", "branch 1", "branch 2"}));
    EXPECT_EQ(dialog->IndexOfBranch(two.Get()), 2);

    const int oneID = one->GetID();
    EXPECT_TRUE(dialog->RemoveBranch(one.Get()));
    EXPECT_EQ(mResource.GetBranch(oneID), nullptr);
    EXPECT_FALSE(dialog->RemoveBranch(one.Get()));
    EXPECT_TRUE(dialog->RemoveLastBranch());
    EXPECT_TRUE(dialog->RemoveLastBranch());
    EXPECT_FALSE(dialog->RemoveLastBranch());
    EXPECT_TRUE(mResource.mResBranches.empty());
}

TEST_F(DialogEditingTest, ABackgroundChoreIsInheritedFromTheParentOnly) {
    Handle<Chore> walk = mCache.AddCachedObject<Chore>(String("walk.chore"),
                                                       static_cast<Chore*>(GetMetaClassDescription<Chore>()->New()));
    Handle<Chore> missing = Handle<Chore>(String("gone.chore"));
    DialogItem* item = nullptr;
    mResource.NewSoloItem(String("solo"), &item);
    item->mUID = 10;
    item->mhBackgroundChore = walk;
    Ptr<DialogExchange> exchange = item->AddNewExchange();
    exchange->mUID = 11;
    Ptr<DialogLine> line = exchange->AddLine();

    const struct {
        const char* name;
        DialogBase* element;
        bool inherit;
        bool found;
    } cases[] = {
        {"the item's own", item, false, true},
        {"the exchange inherits from its item", exchange.Get(), true, true},
        {"the exchange without inheriting", exchange.Get(), false, false},
        {"the line: one level only", line.Get(), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Handle<Chore> chore = c.element->GetBackgroundChore(c.inherit);
        EXPECT_EQ(chore.GetObject() == walk.GetObject() && !chore.IsEmpty(), c.found);
        EXPECT_EQ(chore.IsEmpty(), !c.found);
    }
    exchange->mhBackgroundChore = missing;
    EXPECT_EQ(exchange->GetBackgroundChore(true).GetObject(), walk.GetObject()) << "a chore that cannot load is absent";
}

TEST_F(DialogEditingTest, DependentVisibilityNeedsAPlayableItemOutsideFallbackMode) {
    DialogDialog* dialog = nullptr;
    mResource.NewDialog(String("talk"), &dialog);
    Ptr<DialogBranch> fallback = dialog->AddBranch();
    fallback->mName = "Fallback";
    AddItem(*fallback, fallback->mItems, "a", {})->mbFallbackModeOn = true;
    AddItem(*fallback, fallback->mItems, "b", {})->mbFallbackModeOn = true;
    Ptr<DialogBranch> open = dialog->AddBranch();
    open->mName = "Open";
    AddItem(*open, open->mItems, "a", {})->mbFallbackModeOn = true;
    AddItem(*open, open->mItems, "b", {});
    Ptr<DialogBranch> hidden = dialog->AddBranch();
    hidden->mName = "Hidden";
    AddItem(*hidden, hidden->mItems, "c", {})->mDependentVisBranch = "nowhere";

    DialogItem* subject = nullptr;
    mResource.NewSoloItem(String("subject"), &subject);
    const struct {
        const char* branch;
        bool visible;
    } cases[] = {
        {"", true}, {"fallback", false}, {"OPEN", true}, {"nowhere", false}, {"Hidden", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.branch);
        subject->mDependentVisBranch = c.branch;
        EXPECT_EQ(subject->IsDependentVisBranchVisible(), c.visible);
    }
}

TEST_F(DialogEditingTest, BranchesWhoseItemsDependOnEachOtherAreNotVisibleAndDoNotLoop) {
    DialogDialog* dialog = nullptr;
    mResource.NewDialog(String("talk"), &dialog);
    Ptr<DialogBranch> a = dialog->AddBranch();
    Ptr<DialogBranch> b = dialog->AddBranch();
    AddItem(*a, a->mItems, "x", {})->mDependentVisBranch = "branch 2";
    AddItem(*b, b->mItems, "y", {})->mDependentVisBranch = "branch 1";
    DialogItem* self = AddItem(*a, a->mEnterItems, "z", {});
    self->mDependentVisBranch = "branch 1";

    EXPECT_FALSE(a->GetItemAt(a->mItems, 0)->IsDependentVisBranchVisible());
    EXPECT_FALSE(self->IsPlayable());

    // A chain longer than the nesting allowed ends as not visible instead of running out of stack;
    // a short chain to an open branch is visible.
    auto chain = [&](int length) {
        Ptr<DialogBranch> open = dialog->AddBranch();
        AddItem(*open, open->mItems, "open", {});
        String previous = open->mName;
        for (int i = 0; i < length; ++i) {
            Ptr<DialogBranch> link = dialog->AddBranch();
            AddItem(*link, link->mItems, "link", {})->mDependentVisBranch = previous;
            previous = link->mName;
        }
        DialogItem* head = nullptr;
        mResource.NewSoloItem(String("head"), &head);
        head->mDependentVisBranch = previous;
        return head->IsDependentVisBranchVisible();
    };
    EXPECT_TRUE(chain(10));
    EXPECT_FALSE(chain(100));
}

TEST_F(DialogEditingTest, OwnStyleGuideReferencesBeatInheritedOnesAndTheFirstPerActorWins) {
    auto reference = [](const char* guide, int group) {
        StyleGuideRef ref;
        ref.mhStyleGuide = Handle<StyleGuide>(String(guide));
        ref.mPaletteClassGroupUID = group;
        return ref;
    };
    DialogItem* item = nullptr;
    mResource.NewSoloItem(String("greeting"), &item);
    item->mpStyleGuideRefs = new DCArray<StyleGuideRef>();
    item->mpStyleGuideRefs->AppendElement(reference("Sam.style", 1));
    item->mpStyleGuideRefs->AppendElement(reference("sam.style", 2));
    item->mpStyleGuideRefs->AppendElement(reference("Max.Guide.style", 3));
    Ptr<DialogExchange> exchange = item->AddNewExchange();

    StyleOverrideMap inherited;
    inherited[String("sam")] = reference("sam.style", 9);
    inherited[String("lou")] = reference("Lou.style", 8);
    mConsole.Clear();
    item->UpdateStyleOverrides(inherited);
    std::vector<ConsoleLine> warnings;
    for (const ConsoleLine& line : mConsole.Lines()) {
        if (line.channel == kDialogChannel)
            warnings.push_back(line);
    }

    const StyleOverrideMap& kept = exchange->mStyleOverrides;
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept.at(String("sam")).mPaletteClassGroupUID, 1);
    EXPECT_EQ(kept.at(String("max.guide")).mPaletteClassGroupUID, 3);
    EXPECT_EQ(kept.at(String("lou")).mPaletteClassGroupUID, 8);
    EXPECT_EQ(warnings, (std::vector<ConsoleLine>{{0, kDialogChannel,
                                                   "DialogBase::UpdateActorStyleOverrides Warning: dialog "
                                                   "element \"greeting\" has > 1 style guide reference for "
                                                   "actor \"sam\""}}));

    // The resource's pass starts from nothing and flows from a dialog down to its exchanges.
    DialogDialog* dialog = nullptr;
    mResource.NewDialog(String("talk"), &dialog);
    dialog->mpStyleGuideRefs = new DCArray<StyleGuideRef>();
    dialog->mpStyleGuideRefs->AppendElement(reference("Ann.style", 5));
    DialogItem* inner = AddItem(*dialog->GetBranch(0), dialog->GetBranch(0)->mItems, "inner", {});
    inner->GetExchangeAt(0)->mStyleOverrides[String("stale")] = reference("stale.style", 0);
    dialog->GetBranch(0)->RefreshStyleOverrides(nullptr, 0, true);
    const StyleOverrideMap& flowed = inner->GetExchangeAt(0)->mStyleOverrides;
    ASSERT_EQ(flowed.size(), 1u);
    EXPECT_EQ(flowed.at(String("ann")).mPaletteClassGroupUID, 5);
    EXPECT_EQ(exchange->mStyleOverrides.size(), 2u) << "the solo item's exchange starts from nothing";
}

TEST_F(DialogEditingTest, CopyingTheBaseKeepsARuleWhenTheSourceHasNone) {
    DialogLine* source = nullptr;
    DialogLine* target = nullptr;
    mResource.NewLine(&source);
    mResource.NewLine(&target);
    source->mUID = 1;
    source->mDependentVisBranch = "elsewhere";
    source->mDescriptiveName = "not copied";
    source->mLangResProxy.mLangID = 42;
    target->mUID = 2;
    Rule* rule = target->GetOrCreateRule();
    rule->mName = "kept";

    target->CopyFrom(*source);
    EXPECT_EQ(target->GetRule(), rule);
    EXPECT_EQ(target->GetRule()->mName, "kept");
    EXPECT_EQ(target->mUID, 2u);
    EXPECT_EQ(target->mDescriptiveName, "");
    EXPECT_EQ(target->mDependentVisBranch, "elsewhere");
    EXPECT_EQ(target->mLangResProxy.mLangID, 42);

    source->GetOrCreateRule()->mName = "source rule";
    DialogLine* fresh = nullptr;
    mResource.NewLine(&fresh);
    fresh->CopyFrom(*source);
    ASSERT_NE(fresh->GetRule(), nullptr);
    EXPECT_NE(fresh->GetRule(), source->GetRule());
    EXPECT_TRUE(fresh->mFlags.Test(DialogBase::kFlagHasRule));
}

TEST_F(DialogEditingTest, CopyingAnExchangeDuplicatesItsLinesKeepsNoteIdsAndItsOwnTexture) {
    DialogExchange* source = nullptr;
    mResource.NewExchange(&source);
    // Lines 4 and 9 with a note between them.
    for (int i = 0; i < 9; ++i)
        mResource.NewLine();
    source->mElems.Add({4, DialogExchange::ExchangeElem::eLine});
    Note* note = nullptr;
    const int noteID = source->AddNote(&note);
    ASSERT_NE(note, nullptr);
    source->mElems.Add({9, DialogExchange::ExchangeElem::eLine});
    source->mEnterScript = "Enter()";
    source->mhTexture = Handle<Z4Texture>(String("source.d3dtx"));

    DialogExchange* target = nullptr;
    mResource.NewExchange(&target);
    target->mUID = 55;
    target->mhTexture = Handle<Z4Texture>(String("target.d3dtx"));
    target->AddLine();
    ASSERT_EQ(mResource.mResLines.size(), 10u);

    target->CopyFrom(*source);
    EXPECT_EQ(mResource.mResLines.size(), 11u) << "the target's own line left the resource, two copies came";
    ASSERT_EQ(target->mElems.GetSize(), 3);
    const auto elems = Elems(*target);
    EXPECT_EQ(elems[0].first, DialogExchange::ExchangeElem::eLine);
    EXPECT_EQ(elems[1], std::make_pair(int(DialogExchange::ExchangeElem::eNote), noteID));
    EXPECT_EQ(elems[2].first, DialogExchange::ExchangeElem::eLine);
    for (int index : {0, 2}) {
        SCOPED_TRACE(index);
        const int id = elems[index].second;
        EXPECT_NE(id, 4);
        EXPECT_NE(id, 9);
        ASSERT_NE(mResource.GetLine(id), nullptr);
        EXPECT_EQ(mResource.GetLine(id)->mParentUID, 55u);
    }
    EXPECT_NE(target->mNotes.GetNote(noteID), nullptr);
    EXPECT_NE(target->mNotes.GetNote(noteID).Get(), note);
    EXPECT_EQ(target->mEnterScript, "Enter()");
    EXPECT_EQ(target->mhTexture.GetObjectName(), "target.d3dtx");

    // A copy onto itself changes nothing.
    target->CopyFrom(*target);
    EXPECT_EQ(Elems(*target), elems);
}

TEST_F(DialogEditingTest, TakingElementsMovesLinesAndNotesAndEmptiesTheSource) {
    DialogExchange* source = nullptr;
    mResource.NewExchange(&source);
    source->AddLine()->mLangResProxy.mLangID = 31;
    const int noteID = source->AddNote();
    source->AddLine()->mLangResProxy.mLangID = 32;
    const int firstSourceLine = source->mElems[0].mID;

    DialogExchange* target = nullptr;
    mResource.NewExchange(&target);
    target->AddLine();
    target->TakeElementsFrom(*source);

    EXPECT_TRUE(source->mElems.IsEmpty());
    EXPECT_EQ(source->mNotes.GetNumberOfElements(), 0);
    EXPECT_EQ(mResource.GetLine(firstSourceLine), nullptr);
    ASSERT_EQ(target->mElems.GetSize(), 3);
    EXPECT_EQ(target->mElems[1].mID, noteID);
    EXPECT_NE(target->mNotes.GetNote(noteID), nullptr);
    EXPECT_EQ(target->GetLine(0)->mLangResProxy.mLangID, 31);
    EXPECT_EQ(target->GetLine(1)->mLangResProxy.mLangID, 32);
    EXPECT_EQ(mResource.mResLines.size(), 2u);
}

TEST_F(DialogEditingTest, LinesAndNotesAreRemovedByTheirOwnCount) {
    DialogExchange* exchange = nullptr;
    mResource.NewExchange(&exchange);
    const int note = exchange->AddNote();
    const int first = exchange->AddLine()->GetID();
    const int second = exchange->AddLine()->GetID();

    exchange->RemoveLineAt(2);
    EXPECT_EQ(exchange->mElems.GetSize(), 3);
    exchange->RemoveLineAt(1);
    EXPECT_EQ(Elems(*exchange), (std::vector<std::pair<int, int>>{{2, note}, {1, first}}));
    EXPECT_EQ(mResource.GetLine(second), nullptr);

    EXPECT_TRUE(exchange->RemoveLastLine());
    EXPECT_FALSE(exchange->RemoveLastLine()) << "only a note is left";
    EXPECT_EQ(Elems(*exchange), (std::vector<std::pair<int, int>>{{2, note}}));
    EXPECT_TRUE(exchange->RemoveLastNote());
    EXPECT_FALSE(exchange->RemoveLastNote());
    EXPECT_EQ(exchange->mNotes.GetNumberOfElements(), 0);

    EXPECT_EQ(exchange->AddLineCopy(nullptr), nullptr);
    EXPECT_TRUE(mResource.mResLines.empty());
}

TEST_F(DialogEditingTest, ACopiedItemHasNewExchangesInTheSameOrderAndNoUserData) {
    DialogItem* source = nullptr;
    mResource.NewSoloItem(String("greeting"), &source);
    source->mPlaybackMode.mVal = DialogItem::eShuffleDieOff;
    source->mbCutscene = true;
    source->mFallbackInput = 3;
    source->mUserData = Symbol("tag");
    source->AddNewExchange()->mEnterScript = "first";
    source->AddNewExchange()->mEnterScript = "second";

    DialogItem* copy = nullptr;
    const int id = mResource.CopyItem(source, &copy);
    ASSERT_NE(id, 0);
    copy->mUID = 77;
    copy->UpdateParentLinks();
    EXPECT_EQ(copy->mName, "greeting");
    EXPECT_EQ(copy->mPlaybackMode.mVal, DialogItem::eShuffleDieOff);
    EXPECT_TRUE(copy->mbCutscene);
    EXPECT_EQ(copy->mFallbackInput, 3);
    EXPECT_EQ(copy->mUserData, Symbol());
    ASSERT_EQ(copy->mExchanges.GetSize(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(copy->mExchanges[i], source->mExchanges[i]);
        EXPECT_EQ(copy->GetExchangeAt(i)->mEnterScript, source->GetExchangeAt(i)->mEnterScript);
        EXPECT_EQ(copy->GetExchangeAt(i)->mParentUID, 77u);
    }
    EXPECT_EQ(mResource.FindSoloItemByName(String("greeting"), false).Get(), source) << "a copy is listed nowhere";

    // Exchanges move one place; the ends refuse, MoveChild still answers true.
    Ptr<DialogExchange> first = copy->GetExchangeAt(0);
    EXPECT_FALSE(copy->MoveExchange(first.Get(), true));
    EXPECT_TRUE(copy->MoveChild(first->GetID(), true));
    EXPECT_TRUE(copy->MoveExchange(first.Get(), false));
    EXPECT_EQ(copy->IndexOfExchange(first.Get()), 1);
    EXPECT_FALSE(copy->MoveExchange(first.Get(), false));
    EXPECT_TRUE(copy->RemoveExchange(first.Get()));
    EXPECT_EQ(copy->mExchanges.GetSize(), 1);
    EXPECT_EQ(copy->AddExchangeCopy(nullptr), nullptr);
}

TEST_F(DialogEditingTest, UniqueElementNamesSkipNamesInUseIgnoringCase) {
    DialogItem* one = nullptr;
    DialogItem* two = nullptr;
    mResource.NewSoloItem(String("item 1"), &one);
    mResource.NewSoloItem(String("ITEM 2"), &two);
    const struct {
        std::vector<DialogItem*> items;
        const char* base;
        const char* expected;
    } cases[] = {
        {{one, two}, "item ", "item 3"},
        {{two}, "item ", "item 1"},
        {{}, "item ", "item 1"},
        {{one, two}, "Enter ", "Enter 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        String name;
        MakeUniqueElementName(c.items, String(c.base), name);
        EXPECT_EQ(name, c.expected);
    }
}

TEST_F(DialogEditingTest, BranchItemsAreNamedPerListPastedWithNumbersAndMovedWithinTheirList) {
    DialogDialog* dialog = nullptr;
    mResource.NewDialog(String("talk"), &dialog);
    DialogBranch* branch = dialog->GetBranch(0).Get();
    branch->mUID = 9;
    AddItem(*branch, branch->mItems, "Enter 1", {});
    Ptr<DialogItem> enter = branch->AddNewEnterItem();
    EXPECT_EQ(enter->mName, "Enter 1") << "naming counts per list";
    EXPECT_EQ(enter->mParentUID, 9u);
    EXPECT_EQ(branch->AddNewExitItem()->mName, "Exit 1");
    EXPECT_EQ(branch->AddNewItem()->mName, "item 1");

    DialogItem* greeting = AddItem(*branch, branch->mItems, "Greeting", {40});
    AddItem(*branch, branch->mExitItems, "greeting1", {});
    Ptr<DialogItem> pasted = branch->PasteItem(greeting, DialogBranch::eEnterItem);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->mName, "Greeting2");
    EXPECT_EQ(branch->GetItemCategory(pasted.Get()), DialogBranch::eEnterItem);
    EXPECT_NE(pasted->mExchanges[0], greeting->mExchanges[0]);
    const std::size_t items = mResource.mResItems.size();
    EXPECT_EQ(branch->PasteItem(greeting, 3), nullptr);
    EXPECT_EQ(branch->PasteItem(nullptr, 2), nullptr);
    EXPECT_EQ(mResource.mResItems.size(), items);

    DialogItem* stranger = nullptr;
    mResource.NewItem(&stranger);
    EXPECT_EQ(branch->GetItemCategory(stranger), DialogBranch::eOrdinaryItem);
    EXPECT_EQ(branch->GetItemCategory(branch->GetItemAt(branch->mExitItems, 0).Get()), DialogBranch::eExitItem);

    Ptr<DialogItem> last = branch->GetItemAt(branch->mItems, branch->mItems.GetSize() - 1);
    const std::vector<int> order = IdList(branch->mItems);
    EXPECT_FALSE(branch->MoveItem(last.Get(), false));
    EXPECT_TRUE(branch->MoveChild(last->GetID(), false));
    EXPECT_EQ(IdList(branch->mItems), order);
    EXPECT_TRUE(branch->MoveItem(last.Get(), true));
    EXPECT_EQ(branch->IndexOfItem(branch->mItems, last.Get()), branch->mItems.GetSize() - 2);
    EXPECT_FALSE(branch->MoveChild(stranger->GetID(), true));

    EXPECT_TRUE(branch->RemoveItemFromAnyList(pasted.Get()));
    EXPECT_FALSE(branch->RemoveItemFromAnyList(stranger));
    branch->RemoveAllChildren();
    EXPECT_TRUE(branch->mItems.IsEmpty() && branch->mEnterItems.IsEmpty() && branch->mExitItems.IsEmpty());
    EXPECT_EQ(mResource.mResItems.size(), 1u) << "only the stranger is left";
}

TEST_F(DialogEditingTest, NewTopLevelElementsTakeTheFirstFreeNumber) {
    for (const char* name : {"Dialog 1", "dialog 3"}) {
        DialogDialog* dialog = nullptr;
        mResource.NewDialog(String(name), &dialog);
    }
    EXPECT_EQ(mResource.AddNewDialog()->mName, "dialog 2");
    EXPECT_EQ(mResource.AddNewSoloItem()->mName, "item 1");
    EXPECT_EQ(mResource.AddNewText()->mName, "text 1");
    EXPECT_EQ(mResource.AddNewText()->mName, "text 2");
    EXPECT_EQ(Names(mResource, mResource.mResDialogs, mResource.mDialogs),
              (std::vector<std::string>{"Dialog 1", "dialog 3", "dialog 2"}));
    EXPECT_EQ(mResource.GetDialogAt(2)->mBranches.GetSize(), 1) << "a new dialog has its START branch";

    DialogDialog* unlisted = nullptr;
    const int id = mResource.CreateDialog(&unlisted);
    EXPECT_NE(id, 0);
    EXPECT_EQ(unlisted->mName, "");
    EXPECT_EQ(mResource.mDialogs.GetSize(), 3);
}

TEST_F(DialogEditingTest, PastingADialogNumbersItsNameAndCopiesEverythingBelowIt) {
    DialogResource source;
    DialogDialog* intro = nullptr;
    source.NewDialog(String("intro"), &intro);
    DialogBranch* start = intro->GetBranch(0).Get();
    start->mItems.Add(source.NewItem());
    source.GetItem(start->mItems[0])->mName = "hello";
    source.GetItem(start->mItems[0])->AddNewExchange()->AddLine()->mLangResProxy.mLangID = 70;

    for (const char* name : {"intro", "Intro1"}) {
        DialogDialog* dialog = nullptr;
        mResource.NewDialog(String(name), &dialog);
    }
    const std::size_t lines = mResource.mResLines.size();
    Ptr<DialogDialog> pasted = mResource.PasteDialog(intro);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->mName, "intro2");
    EXPECT_EQ(pasted->GetResource(), &mResource);
    EXPECT_EQ(BranchNames(*pasted), (std::vector<std::string>{"START"}));
    Ptr<DialogItem> hello = pasted->GetBranch(0)->GetItemAt(pasted->GetBranch(0)->mItems, 0);
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->GetResource(), &mResource);
    EXPECT_EQ(hello->GetExchangeAt(0)->GetLine(0)->mLangResProxy.mLangID, 70);
    EXPECT_EQ(mResource.mResLines.size(), lines + 1);
    EXPECT_EQ(source.mResLines.size(), 1u) << "the source is untouched";

    // Texts and solo items are numbered while the postfix preferences are missing.
    DialogText* sign = nullptr;
    mResource.NewText(String("sign"), &sign);
    EXPECT_EQ(mResource.PasteText(sign)->mName, "sign1");
    DialogItem* aside = nullptr;
    mResource.NewSoloItem(String("aside"), &aside);
    EXPECT_EQ(mResource.PasteSoloItem(aside)->mName, "aside1");
    EXPECT_EQ(mResource.PasteDialog(nullptr), nullptr);
}

TEST_F(DialogEditingTest, TopLevelElementsMoveInTheirListsAndRemovalFindsThemByNameOrUID) {
    DialogDialog* first = nullptr;
    DialogDialog* second = nullptr;
    mResource.NewDialog(String("first"), &first);
    mResource.NewDialog(String("second"), &second);
    const int firstID = first->GetID();
    const int secondID = second->GetID();
    const int secondBranch = second->mBranches[0];

    EXPECT_FALSE(mResource.MoveDialog(first, true));
    EXPECT_EQ(IdList(mResource.mDialogs), (std::vector<int>{firstID, secondID}));
    EXPECT_TRUE(mResource.MoveDialog(first, false));
    EXPECT_EQ(IdList(mResource.mDialogs), (std::vector<int>{secondID, firstID}));

    // Both UIDs are 0: Move moves the element itself, not the first holder of its UID.
    EXPECT_TRUE(first->Move(true));
    EXPECT_EQ(IdList(mResource.mDialogs), (std::vector<int>{firstID, secondID}));

    second->mUID = 5;
    EXPECT_TRUE(mResource.MoveElementByUID(5, true));
    EXPECT_EQ(IdList(mResource.mDialogs), (std::vector<int>{secondID, firstID}));
    EXPECT_FALSE(mResource.MoveElementByUID(6, true));

    DialogItem* solo = nullptr;
    mResource.NewSoloItem(String("aside"), &solo);
    DialogText* a = nullptr;
    DialogText* b = nullptr;
    mResource.NewText(String("a"), &a);
    mResource.NewText(String("b"), &b);
    EXPECT_TRUE(b->Move(true));
    EXPECT_EQ(Names(mResource, mResource.mResTexts, mResource.mTexts), (std::vector<std::string>{"b", "a"}));
    EXPECT_FALSE(solo->Move(true));

    mResource.RemoveTextByName(String("A"));
    mResource.RemoveSoloItemByName(String("ASIDE"));
    mResource.RemoveDialogByUID(5);
    mResource.RemoveDialogByName(String("nothing"));
    EXPECT_EQ(Names(mResource, mResource.mResTexts, mResource.mTexts), (std::vector<std::string>{"b"}));
    EXPECT_TRUE(mResource.mSoloItems.IsEmpty());
    EXPECT_EQ(IdList(mResource.mDialogs), (std::vector<int>{firstID}));
    EXPECT_EQ(mResource.GetBranch(secondBranch), nullptr) << "the removed dialog's branch went with it";

    // A removed element is found nowhere and does not move.
    DialogText removed(&mResource, String("gone"));
    EXPECT_FALSE(removed.Move(true));
}

TEST_F(DialogEditingTest, CollectingThroughIdsReachesWhatTheChildrenHold) {
    DialogDialog* dialog = nullptr;
    mResource.NewDialog(String("talk"), &dialog);
    DialogBranch* branch = dialog->GetBranch(0).Get();
    AddItem(*branch, branch->mItems, "a", {1});
    AddItem(*branch, branch->mEnterItems, "b", {2});

    const struct {
        std::uint8_t flags;
        int proxies;
    } cases[] = {{0, 0}, {kCollectThroughIds, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        TypedObjectCollection found(GetMetaClassDescription<LanguageResourceProxy>());
        Meta::CollectTyped request{&found, found.mpWanted, c.flags};
        EXPECT_NE(Meta::PerformOperation(dialog, GetMetaClassDescription<DialogDialog>(), nullptr, eMetaOpCollectTyped,
                                         &request),
                  eMetaOp_Fail);
        // Each item's display text and its exchange's.
        EXPECT_EQ(found.GetCount(), c.proxies);
    }
}

TEST_F(DialogEditingTest, SwappingALinesRecordIdOnlyReplacesTheOldOne) {
    DialogLine* line = nullptr;
    mResource.NewLine(&line);
    line->mLangResProxy.mLangID = 12;
    EXPECT_EQ(line->mDialogElemType, DialogBase::eLine);
    mConsole.Clear();
    EXPECT_EQ(line->SwapLangResID(5, 6), 12);
    EXPECT_EQ(line->mLangResProxy.mLangID, 12);
    EXPECT_EQ(line->SwapLangResID(12, 13), 12);
    EXPECT_EQ(line->mLangResProxy.mLangID, 13);
    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{{0, "", "Swap"}, {0, "", "Swap"}}));
}

TEST_F(DialogEditingTest, LanguageTextHelpersReadAndWriteRecordsAndReportAMissingDatabase) {
    DialogText* text = nullptr;
    mResource.NewText(String("sign"), &text);
    const String context("sign editor");

    mConsole.Clear();
    EXPECT_EQ(text->GetLangResText(5, context), "");
    EXPECT_EQ(text->SetLangResText(5, String("x"), context), -1);
    const ConsoleLine error{0, kDialogChannel, "Error in sign editor, cannot open game language database"};
    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{error, error}));

    mData.AddFile("english.langdb", StoredFileBytes<LanguageDatabase>([](LanguageDatabase& database) {
                      LanguageResource& record = database.mLanguageResources[5];
                      record.SetId(5);
                      record.SetText(String("old"));
                  }));
    SetGameLanguageDatabase(String("english.langdb"));
    const struct {
        int id;
        const char* text;
        int answer;
        const char* stored;
    } cases[] = {
        {5, "  new  ", 5, "new"},
        {5, "", -1, ""},
        {6, "none", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text->SetLangResText(c.id, String(c.text), context), c.answer);
        EXPECT_EQ(text->GetLangResText(c.id, context), c.stored);
    }
    EXPECT_TRUE(GetGameLanguageDatabase().GetObject()->GetResource(5)->IsModified());
    ReleaseGameLanguageDatabase();
}

TEST_F(DialogEditingTest, AnElementFindsItsResourceInTheCacheByName) {
    DialogText* text = nullptr;
    mResource.NewText(String("sign"), &text);
    mResource.mName = "town.dlg";
    EXPECT_TRUE(text->GetResourceHandle().IsEmpty()) << "not cached";

    auto* cached = static_cast<DialogResource*>(GetMetaClassDescription<DialogResource>()->New());
    Handle<DialogResource> handle = mCache.AddCachedObject<DialogResource>(String("town.dlg"), cached);
    cached->mName = "town.dlg";
    DialogText* inCache = nullptr;
    cached->NewText(String("sign"), &inCache);
    EXPECT_EQ(inCache->GetResourceName(), "town.dlg");
    EXPECT_EQ(inCache->GetResourceHandle().GetObject(), cached);
    EXPECT_EQ(text->GetResourceHandle().GetObject(), cached) << "the cache knows resources by name alone";
}
