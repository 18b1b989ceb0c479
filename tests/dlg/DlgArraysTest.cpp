// Arrays of dialog ids and records: the element each makes without a value; copies of
// conditions, which weak pointers may refer to.
#include "containers/DCArray.h"
#include "containers/WeakPtr.h"
#include "dlg/data/DlgConditionInput.h"
#include "dlg/data/DlgConditionRule.h"
#include "dlg/data/DlgConditionTime.h"
#include "dlg/data/DlgNodeExchange.h"
#include "dlg/data/DlgObjID.h"
#include "dlg/runtime/DlgNodeInstanceParallel.h"
#include "dlg/runtime/DlgNodeInstanceSequence.h"
#include "meta/MetaClassDescription_Typed.h"

#include <gtest/gtest.h>

namespace {

TEST(DlgArrays, ElementsMadeWithoutAValueHoldTheNullIdAndZeros) {
    DCArray<DlgObjID> ids;
    const DlgObjID set(Symbol("node"));
    ids.AddElement(0, nullptr, &set, nullptr);
    ids.AddElement(0, nullptr, nullptr, nullptr);
    ASSERT_EQ(ids.GetSize(), 2);
    EXPECT_EQ(ids[0], DlgObjID::kNullID);
    EXPECT_EQ(ids[1], set);
    ids.SetElement(1, nullptr, nullptr, nullptr);
    EXPECT_EQ(ids[1], DlgObjID::kNullID);

    DCArray<DlgNodeExchange::Entry> entries;
    DlgNodeExchange::Entry note;
    note.mID = 5;
    note.mType = DlgNodeExchange::Entry::eNote;
    entries.AddElement(0, nullptr, &note, nullptr);
    entries.SetElement(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(entries[0].mID, 0);
    EXPECT_EQ(entries[0].mType, 0);

    DCArray<DlgNodeInstanceParallel::ElemInstanceData> parallel;
    parallel.AddElement(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(parallel[0].mElemID, DlgObjID::kNullID);
    DCArray<DlgNodeInstanceSequence::ElemInstanceData> sequence;
    sequence.AddElement(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(sequence[0].mElemID, DlgObjID::kNullID);
    EXPECT_EQ(sequence[0].miCurNumUsesRemaining, 0); // set before use; zero until then
}

// A copy shares nothing with its source's weak pointers: each is released once, by its own
// object (the sanitizer reports a slot released twice or left behind).
template <class Condition> void ExpectCopyHasItsOwnSlot() {
    MetaClassDescription* d = GetMetaClassDescription<Condition>();
    auto* source = static_cast<Condition*>(d->New());
    ASSERT_NE(source, nullptr);
    WeakPtr<DlgCondition> toSource(source);
    ASSERT_NE(source->mpWeakPointerSlot, nullptr);

    auto* copy = static_cast<Condition*>(d->New());
    ASSERT_NE(copy, nullptr);
    d->Destroy(copy);
    d->CopyConstruct(copy, source);
    EXPECT_EQ(copy->mpWeakPointerSlot, nullptr);
    WeakPtr<DlgCondition> toCopy(copy);
    EXPECT_NE(copy->mpWeakPointerSlot, source->mpWeakPointerSlot);

    d->Delete(source);
    EXPECT_EQ(toSource.Get(), nullptr);
    EXPECT_EQ(toCopy.Get(), static_cast<DlgCondition*>(copy));
    d->Delete(copy);
    EXPECT_EQ(toCopy.Get(), nullptr);
}

TEST(DlgConditionCopies, ACopyGetsAWeakPointerSlotOfItsOwn) {
    {
        SCOPED_TRACE("rule");
        ExpectCopyHasItsOwnSlot<DlgConditionRule>();
    }
    {
        SCOPED_TRACE("time");
        ExpectCopyHasItsOwnSlot<DlgConditionTime>();
    }
    {
        SCOPED_TRACE("input");
        ExpectCopyHasItsOwnSlot<DlgConditionInput>();
    }
}

} // namespace
