// Child sets: their stored form, reading children by their type hash, ownership and copies.
#include "DlgTestSupport.h"
#include "dlg/data/DlgChildSetConditionalCase.h"
#include "dlg/data/DlgConditionalCase.h"
#include "dlg/data/DlgNodeParallel.h"
#include "dlg/data/DlgNodeSequence.h"
#include "meta/Meta.h"
#include "meta/TypedObjectCollection.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
// The stream table of a child set written alone: the set's class and its child kinds'.
std::vector<StreamClass> SetClasses(MetaClassDescription* set) {
    return {CurrentClass(set), CurrentClass(GetMetaClassDescription<DlgChildSet>())};
}
} // namespace

TEST(DlgChildSet, AnEmptySetStoresOnlyItsCount) {
    ObjectStreams streams;
    DlgChildSetConditionalCase cases;
    const ObjectStreams::Written written = streams.Write(cases);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    // The subclass's one base member is a size block around the count.
    EXPECT_EQ(written.mFile.mBody, Block(LE32(0)));
    DlgChildSetConditionalCase read;
    const ObjectStreams::Read reading = streams.ReadBack(read, written);
    ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.GetNumberOfChildren(), 0);
}

TEST(DlgChildSet, AWriteTheStreamDoesNotTakeAnswersFailure) {
    ConsoleRecorder console;
    ObjectStreams streams;
    DlgChildSetConditionalCase empty;
    EXPECT_EQ(streams.WriteRefused(empty), eMetaOp_Fail);
    DlgChildSetConditionalCase cases;
    cases.AddChild(NewChild<DlgConditionalCase>(1, "first"));
    EXPECT_EQ(streams.WriteRefused(cases), eMetaOp_Fail);
}

TEST(DlgChildSet, ChildrenReadBackAsTheKindsTheirHashesNameInOrder) {
    ObjectStreams streams;
    DlgChildSetConditionalCase cases;
    cases.AddChild(NewChild<DlgConditionalCase>(1, "first"));
    cases.AddChild(NewChild<DlgNodeParallel::PElement>(2, "second"));
    auto* element = NewChild<DlgNodeSequence::Element>(3, "third");
    element->mRepeat = DlgNodeSequence::Element::eMaxPlusOne;
    element->mPlayPosition = 0; // no name has 0; stored and read as it is
    cases.AddChild(element);
    const ObjectStreams::Written written = streams.Write(cases);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    const std::string& body = written.mFile.mBody;
    // Count, then the first child's type hash.
    EXPECT_EQ(body.substr(4, 12), LE32(3) + LE64(GetMetaClassDescription<DlgConditionalCase>()->mHash));

    DlgChildSetConditionalCase read;
    read.AddChild(NewChild<DlgConditionalCase>(9, "dropped"));
    const ObjectStreams::Read reading = streams.ReadBack(read, written);
    ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(reading.mErrorFlags, 0u);
    ASSERT_EQ(read.GetNumberOfChildren(), 3); // reading replaces what the set held
    const MetaClassDescription* kinds[] = {GetMetaClassDescription<DlgConditionalCase>(),
                                           GetMetaClassDescription<DlgNodeParallel::PElement>(),
                                           GetMetaClassDescription<DlgNodeSequence::Element>()};
    const std::uint64_t ids[] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.GetChild(i)->GetMetaClassDescription(), kinds[i]);
        EXPECT_EQ(read.GetChild(i)->mDlgObjID, Id(ids[i]));
    }
    EXPECT_EQ(read.GetChild(0)->mName, Symbol("first"));
    EXPECT_EQ(read.GetChild(1)->mLink.mDlgObjID, Id(102));
    auto* readElement = static_cast<DlgNodeSequence::Element*>(read.GetChild(2));
    EXPECT_EQ(readElement->mRepeat, 8);
    EXPECT_EQ(readElement->mPlayPosition, 0);
}

TEST(DlgChildSet, AHashThatNamesNoChildKindFailsTheRead) {
    struct Case {
        const char* mWhat;
        std::uint64_t mHash;
        std::string mMessage;
    };
    const Case cases[] = {
        {"unknown", 0x0123456789ABCDEFull, "mem/in.bin: child 0 of a child set has the unknown type 0123456789abcdef"},
        {"not a child", GetMetaClassDescription<DlgNodeSequence>()->mHash, ""},
        {"abstract", GetMetaClassDescription<DlgChild>()->mHash,
         "mem/in.bin: child 0 of a child set cannot be created"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        ObjectStreams streams;
        ConsoleRecorder console;
        DlgChildSetConditionalCase set;
        MetaClassDescription* type = GetMetaClassDescription<DlgChildSetConditionalCase>();
        const ObjectStreams::Read reading =
            streams.ReadInto(set, Block(LE32(2) + LE64(c.mHash) + std::string(64, '\0')), SetClasses(type));
        EXPECT_EQ(reading.mResult, eMetaOp_Fail);
        EXPECT_NE(reading.mErrorFlags & kMetaStreamErrorFailed, 0u);
        EXPECT_EQ(set.GetNumberOfChildren(), 0);
        ASSERT_FALSE(console.Lines().empty());
        if (!c.mMessage.empty()) {
            EXPECT_EQ(console.Lines()[0], (ConsoleLine{0, "Dlg System", c.mMessage}));
        }
    }
}

TEST(DlgChildSet, ACopyOwnsCopiesOfTheChildren) {
    auto source = std::make_unique<DlgNodeSequence::DlgChildSetElement>();
    auto* element = NewChild<DlgNodeSequence::Element>(5, "five");
    element->mRepeat = DlgNodeSequence::Element::eThree;
    source->AddChild(element);
    source->AddChild(NewChild<DlgNodeSequence::Element>(6, "six"));

    DlgNodeSequence::DlgChildSetElement copy(*source);
    DlgNodeSequence::DlgChildSetElement assigned;
    assigned.AddChild(NewChild<DlgNodeSequence::Element>(7, "replaced"));
    assigned = *source;
    for (DlgChildSet* set : {static_cast<DlgChildSet*>(&copy), static_cast<DlgChildSet*>(&assigned)}) {
        ASSERT_EQ(set->GetNumberOfChildren(), 2);
        EXPECT_NE(set->GetChild(0), source->GetChild(0));
        EXPECT_NE(set->GetChild(1), source->GetChild(1));
    }
    source.reset(); // deletes its own children only
    for (DlgChildSet* set : {static_cast<DlgChildSet*>(&copy), static_cast<DlgChildSet*>(&assigned)}) {
        auto* first = static_cast<DlgNodeSequence::Element*>(set->GetChild(0));
        EXPECT_EQ(first->mDlgObjID, Id(5));
        EXPECT_EQ(first->mName, Symbol("five"));
        EXPECT_EQ(first->mLink.mDlgObjID, Id(105));
        EXPECT_EQ(first->mRepeat, DlgNodeSequence::Element::eThree);
        EXPECT_EQ(set->GetChild(1)->mName, Symbol("six"));
    }
}

TEST(DlgChildSet, FindsChildrenByIdAndByChainStart) {
    DlgChildSetConditionalCase cases;
    int index = 42;
    EXPECT_FALSE(cases.FindChild(Id(1), &index));
    EXPECT_EQ(index, -1);
    cases.AddChild(NewChild<DlgConditionalCase>(1, "a"));
    auto* empty = NewChild<DlgConditionalCase>(2, "b");
    empty->mLink.mDlgObjID = DlgObjID();
    cases.AddChild(empty);
    EXPECT_EQ(cases.FindChild(Id(2), &index).Get(), empty);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(cases.FindChildByChainStart(Id(101)).Get(), cases.GetChild(0));
    EXPECT_EQ(cases.FindChildByChainStart(DlgObjID::kNullID).Get(), empty);
    DCArray<DlgObjID> ids;
    ids.AppendElement(Id(99));
    EXPECT_EQ(cases.CollectChildIDs(ids), 2);
    ASSERT_EQ(ids.GetSize(), 3);
    EXPECT_EQ(ids[1], Id(1));
    EXPECT_EQ(ids[2], Id(2));
}

TEST(DlgChildSet, ObjectStateAndCollectingReachEachChildThroughItsOwnType) {
    const auto state = [](DlgChildSet& set) {
        Meta::ObjectState record;
        EXPECT_EQ(
            Meta::PerformOperation(&set, GetMetaClassDescription<DlgChildSet>(), nullptr, eMetaOpObjectState, &record),
            eMetaOp_Succeed);
        return record.mCRC;
    };
    DlgNodeSequence::DlgChildSetElement a;
    DlgNodeSequence::DlgChildSetElement b;
    a.AddChild(NewChild<DlgNodeSequence::Element>(1, "x"));
    b.AddChild(NewChild<DlgNodeSequence::Element>(1, "x"));
    EXPECT_EQ(state(a), state(b));
    static_cast<DlgNodeSequence::Element*>(b.GetChild(0))->mPlayPosition = DlgNodeSequence::Element::eLast;
    EXPECT_NE(state(a), state(b)); // a member only the element kind has

    DlgNodeSequence node;
    node.mElements.AddChild(NewChild<DlgNodeSequence::Element>(2, "y"));
    node.mElements.AddChild(NewChild<DlgNodeSequence::Element>(3, "z"));
    TypedObjectCollection found(GetMetaClassDescription<DlgNodeSequence::Element>());
    Meta::CollectTyped collect{&found, GetMetaClassDescription<DlgNodeSequence::Element>(), 0};
    Meta::PerformOperation(&node, GetMetaClassDescription<DlgNodeSequence>(), nullptr, eMetaOpCollectTyped, &collect);
    ASSERT_EQ(found.GetCount(), 2);
    EXPECT_EQ(found.GetItem(0), static_cast<void*>(node.mElements.GetChild(0)));
    EXPECT_EQ(found.GetItem(1), static_cast<void*>(node.mElements.GetChild(1)));
}
