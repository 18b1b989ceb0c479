// The choices node and its three child kinds: child-set names, copies, the first pre and post
// choice, and stored forms.
#include "dlg/data/DlgNodeChoices.h"
#include "DlgTestSupport.h"
#include "dlg/data/DlgChoice.h"
#include "dlg/data/DlgConditionInput.h"
#include "dlg/data/DlgConditionTime.h"
#include "dlg/data/DlgFolderChild.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
DlgChoice* NewChoice(std::uint64_t id, const char* name, float seconds) {
    DlgChoice* choice = NewChild<DlgChoice>(id, name);
    choice->AddCondition(new DlgConditionInput());
    auto* time = new DlgConditionTime();
    time->mSeconds = seconds;
    choice->AddCondition(time);
    return choice;
}
} // namespace

TEST(DlgNodeChoices, NamesItsThreeSetsAndACopyNamesItsOwn) {
    auto source = std::make_unique<DlgNodeChoices>();
    const struct {
        const char* mpName;
        DlgChildSet* mpSet;
    } names[] = {
        {"choices", &source->mChoices}, {"pre-choices", &source->mPreChoice}, {"post-choices", &source->mPostChoice}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.mpName);
        EXPECT_EQ(source->FindChildSet(Symbol(n.mpName)).Get(), n.mpSet);
    }
    EXPECT_EQ(source->GetChildSet().Get(), &source->mChoices);
    EXPECT_EQ(source->GetChoices().Get(), &source->mChoices);

    source->mChoices.AddChild(NewChoice(1, "yes", 2.0f));
    source->mPreChoice.AddChild(NewChild<DlgChoicesChildPre>(2, "pre"));
    auto* copy = new DlgNodeChoices(*source);
    source.reset();
    ASSERT_EQ(copy->mChildSets.size(), 3u);
    EXPECT_EQ(copy->FindChildSet(Symbol("choices")).Get(), &copy->mChoices);
    EXPECT_EQ(copy->FindChildSet(Symbol("pre-choices")).Get(), &copy->mPreChoice);
    EXPECT_EQ(copy->FindChildSet(Symbol("post-choices")).Get(), &copy->mPostChoice);
    ASSERT_EQ(copy->mChoices.GetNumberOfChildren(), 1);
    auto* choice = static_cast<DlgChoice*>(copy->mChoices.GetChild(0));
    EXPECT_EQ(choice->mName, Symbol("yes"));
    ASSERT_EQ(choice->GetNumberOfConditions(), 2);
    EXPECT_EQ(static_cast<DlgConditionTime*>(choice->GetCondition(1))->mSeconds, 2.0f);
    EXPECT_EQ(copy->GetPreChoice()->mName, Symbol("pre"));
    delete copy;
}

TEST(DlgNodeChoices, ChildSetsAreAppendedPreChoicesPost) {
    DlgNodeChoices node;
    DCArray<Ptr<DlgChildSet>> sets;
    sets.AppendElement(nullptr);
    sets.AppendElement(nullptr);
    EXPECT_EQ(node.GetChildSets(sets), 5);
    EXPECT_EQ(sets[2].Get(), &node.mPreChoice);
    EXPECT_EQ(sets[3].Get(), &node.mChoices);
    EXPECT_EQ(sets[4].Get(), &node.mPostChoice);
}

TEST(DlgNodeChoices, PreAndPostChoiceAreTheFirstChildOfTheirSet) {
    DlgNodeChoices node;
    EXPECT_EQ(node.GetPreChoice().Get(), nullptr);
    EXPECT_EQ(node.GetPostChoice().Get(), nullptr);
    for (std::uint64_t id : {1, 2, 3})
        node.mPreChoice.AddChild(NewChild<DlgChoicesChildPre>(id, "pre"));
    node.mPostChoice.AddChild(NewChild<DlgChoicesChildPost>(9, "post"));
    EXPECT_EQ(node.GetPreChoice().Get(), node.mPreChoice.GetChild(0));
    EXPECT_EQ(node.GetPostChoice().Get(), node.mPostChoice.GetChild(0));

    // A set read from a file may hold another child kind; it is not taken for the one asked for.
    DlgNodeChoices mixed;
    mixed.mPostChoice.AddChild(NewChild<DlgFolderChild>(4, "chain"));
    EXPECT_EQ(mixed.GetPostChoice().Get(), nullptr);
}

// The child part is written first, then the conditions, though the conditions come first in
// memory.
TEST(DlgNodeChoices, AChoiceStoresItsChildPartBeforeItsConditions) {
    ObjectStreams streams;
    std::unique_ptr<DlgChoice> choice(NewChoice(0x51, "take", 4.5f));
    const ObjectStreams::Written written = streams.Write(*choice);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    const std::string& body = written.mFile.mBody;
    const std::size_t name = body.find(LE64(Symbol("take").GetCRC()));
    const std::size_t conditions = body.find(LE32(2) + LE64(GetMetaClassDescription<DlgConditionInput>()->mHash));
    ASSERT_NE(name, std::string::npos);
    ASSERT_NE(conditions, std::string::npos);
    EXPECT_LT(name, conditions);

    DlgChoice read;
    const ObjectStreams::Read reading = streams.ReadBack(read, written);
    ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(reading.mErrorFlags, 0u);
    EXPECT_EQ(read.mDlgObjID, Id(0x51));
    EXPECT_EQ(read.mName, Symbol("take"));
    EXPECT_EQ(read.mLink.mDlgObjID, Id(0x51 + 100));
    ASSERT_EQ(read.GetNumberOfConditions(), 2);
    EXPECT_EQ(read.GetCondition(0)->GetMetaClassDescription(), GetMetaClassDescription<DlgConditionInput>());
    EXPECT_EQ(static_cast<DlgConditionTime*>(read.GetCondition(1))->mSeconds, 4.5f);
}

TEST(DlgNodeChoices, ANodeReadsBackItsChoicesAndCompanions) {
    ObjectStreams streams;
    DlgNodeChoices node;
    node.mDlgObjID = Id(0x40);
    node.mChoices.AddChild(NewChoice(1, "first", 1.0f));
    node.mChoices.AddChild(NewChoice(2, "second", 3.0f));
    node.mPreChoice.AddChild(NewChild<DlgChoicesChildPre>(3, "before"));
    node.mPostChoice.AddChild(NewChild<DlgChoicesChildPost>(4, "after"));
    const ObjectStreams::Written written = streams.Write(node);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);

    DlgNodeChoices read;
    const ObjectStreams::Read reading = streams.ReadBack(read, written);
    ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(reading.mErrorFlags, 0u);
    EXPECT_EQ(read.mDlgObjID, Id(0x40));
    ASSERT_EQ(read.mChoices.GetNumberOfChildren(), 2);
    auto* second = static_cast<DlgChoice*>(read.mChoices.GetChild(1));
    EXPECT_EQ(second->GetMetaClassDescription(), GetMetaClassDescription<DlgChoice>());
    EXPECT_EQ(second->mName, Symbol("second"));
    ASSERT_EQ(second->GetNumberOfConditions(), 2);
    EXPECT_EQ(static_cast<DlgConditionTime*>(second->GetCondition(1))->mSeconds, 3.0f);
    ASSERT_NE(read.GetPreChoice().Get(), nullptr);
    EXPECT_EQ(read.GetPreChoice()->mName, Symbol("before"));
    ASSERT_NE(read.GetPostChoice().Get(), nullptr);
    EXPECT_EQ(read.GetPostChoice()->mLink.mDlgObjID, Id(104));
}
