// Type descriptions of the dialog model: names, hashes, flags, member chains, operations and
// the typed entries each kind has.
#include "DlgTestSupport.h"
#include "containers/Map.h"
#include "core/Symbol.h"
#include "dlg/data/DlgChildSetChoice.h"
#include "dlg/data/DlgChildSetConditionalCase.h"
#include "dlg/data/DlgChoice.h"
#include "dlg/data/DlgChoicesChildPost.h"
#include "dlg/data/DlgChoicesChildPre.h"
#include "dlg/data/DlgConditionInput.h"
#include "dlg/data/DlgConditionRule.h"
#include "dlg/data/DlgConditionSet.h"
#include "dlg/data/DlgConditionTime.h"
#include "dlg/data/DlgConditionalCase.h"
#include "dlg/data/DlgFolderChild.h"
#include "dlg/data/DlgNodeChoices.h"
#include "dlg/data/DlgNodeConditional.h"
#include "dlg/data/DlgNodeCriteria.h"
#include "dlg/data/DlgNodeExit.h"
#include "dlg/data/DlgNodeJump.h"
#include "dlg/data/DlgNodeLogic.h"
#include "dlg/data/DlgNodeNotes.h"
#include "dlg/data/DlgNodeParallel.h"
#include "dlg/data/DlgNodeScript.h"
#include "dlg/data/DlgNodeSequence.h"
#include "dlg/data/DlgNodeStart.h"
#include "dlg/data/DlgNodeText.h"
#include "dlg/data/DlgNodeWait.h"
#include "dlg/runtime/DlgNodeInstanceParallel.h"
#include "dlg/runtime/DlgNodeInstanceSequence.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaEnumWrapper.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/EnumWrappers.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

struct DescriptionCase {
    MetaClassDescription* mpDescription;
    std::string mName; // the compiler's spelling
    std::uint32_t mFlags;
    std::vector<MemberInfo> mMembers;
    std::vector<int> mOperations; // in installation order
};

const MemberInfo kNodeBase{"Baseclass_DlgNode", "DlgNode", 0x10};
const MemberInfo kChildBase{"Baseclass_DlgChild", "DlgChild", 0x10};
const MemberInfo kChildSetBase{"Baseclass_DlgChildSet", "DlgChildSet", 0x10};
const MemberInfo kConditionBase{"Baseclass_DlgCondition", "DlgCondition", 0x10};

// Normalised as the registry hashes it.
std::string Normalised(const std::string& name) {
    String text(name.c_str());
    return std::string(MetaClassDescription::NormalizeTypeName(text));
}

} // namespace

TEST(DlgDescriptions, NamesHashesFlagsMembersAndOperations) {
    const DescriptionCase cases[] = {
        {GetMetaClassDescription<DlgObjID>(), "class DlgObjID", 0, {{"mID", "Symbol", 0}}, {23}},
        {GetMetaClassDescription<DlgObjIDOwner>(), "class DlgObjIDOwner", 0, {{"mDlgObjID", "DlgObjID", 0x20}}, {31}},
        {GetMetaClassDescription<TaskOwner>(), "class TaskOwner", 0, {{"mTaskID", "unsignedlong", 0x20}}, {4, 20}},
        {GetMetaClassDescription<DlgNodeLink>(),
         "class DlgNodeLink",
         0,
         {{"Baseclass_DlgObjIDOwner", "DlgObjIDOwner", 0x10}, {"mRequiredCCType", "int", 0}},
         {31}},
        {GetMetaClassDescription<DlgNode>(),
         "class DlgNode",
         0x8,
         {{"Baseclass_DlgObjIDOwner", "DlgObjIDOwner", 0x30},
          {"Baseclass_DlgVisibilityConditionsOwner", "DlgVisibilityConditionsOwner", 0x10},
          {"Baseclass_DlgObjectPropsOwner", "DlgObjectPropsOwner", 0x10},
          {"Baseclass_TaskOwner", "TaskOwner", 0x10},
          {"mPrev", "DlgNodeLink", 0x20},
          {"mNext", "DlgNodeLink", 0x20},
          {"mName", "Symbol", 0x20},
          {"mFlags", "Flags", 0x20},
          {"mChainContextTypeID", "int", 0x20}},
         {20}},
        {GetMetaClassDescription<DlgChild>(),
         "class DlgChild",
         0x8,
         {{"Baseclass_DlgChainHead", "DlgChainHead", 0x30},
          {"mName", "Symbol", 0},
          {"Baseclass_DlgVisibilityConditionsOwner", "DlgVisibilityConditionsOwner", 0x10},
          {"Baseclass_DlgObjectPropsOwner", "DlgObjectPropsOwner", 0x10}},
         {36}},
        {GetMetaClassDescription<DlgChildSet>(), "class DlgChildSet", 0, {}, {20, 28, 31, 15}},
        {GetMetaClassDescription<DlgConditionSet>(), "class DlgConditionSet", 0, {}, {20, 31}},
        {GetMetaClassDescription<DlgNodeConditional>(),
         "class DlgNodeConditional",
         0x8,
         {kNodeBase, {"mCases", "DlgChildSetConditionalCase", 0x20}},
         {}},
        {GetMetaClassDescription<DlgNodeNotes>(),
         "class DlgNodeNotes",
         0x8,
         {kNodeBase, {"mNoteText", "String", 0x20}},
         {4}},
        {GetMetaClassDescription<DlgNodeScript>(),
         "class DlgNodeScript",
         0x8,
         {kNodeBase,
          {"mScriptText", "String", 0x20},
          {"mbBlocking", "bool", 0},
          {"mbExecuteOnInstanceRetire", "bool", 0}},
         {}},
        {GetMetaClassDescription<DlgNodeSequence>(),
         "class DlgNodeSequence",
         0x8,
         {kNodeBase,
          {"mElements", "DlgNodeSequence::DlgChildSetElement", 0x20},
          {"mPlaybackMode", "int", 0x40},
          {"mLifetimeMode", "int", 0x40},
          {"mElemUseCriteria", "DlgNodeCriteria", 0x20}},
         {}},
        {GetMetaClassDescription<DlgNodeParallel>(),
         "class DlgNodeParallel",
         0x8,
         {kNodeBase,
          {"mPElements", "DlgNodeParallel::DlgChildSetElement", 0x20},
          {"mElemUseCriteria", "DlgNodeCriteria", 0x20}},
         {}},
        {GetMetaClassDescription<DlgNodeText>(),
         "class DlgNodeText",
         0x8,
         {kNodeBase, {"mLangResProxy", "LanguageResProxy", 0x20}},
         {}},
        {GetMetaClassDescription<DlgNodeWait>(),
         "class DlgNodeWait",
         0x8,
         {kNodeBase, {"Baseclass_DlgConditionSet", "DlgConditionSet", 0x10}},
         {}},
        {GetMetaClassDescription<DlgNodeExit>(), "class DlgNodeExit", 0x8, {kNodeBase}, {}},
        {GetMetaClassDescription<DlgNodeStart>(), "class DlgNodeStart", 0x8, {kNodeBase}, {}},
        {GetMetaClassDescription<DlgNodeJump>(),
         "class DlgNodeJump",
         0x8,
         {kNodeBase,
          {"mJumpToLink", "DlgNodeLink", 0x20},
          {"mJumpToName", "Symbol", 0},
          {"mJumpTargetClass", "int", 0x40},
          {"mJumpBehavior", "int", 0x40},
          {"mhJumpToDlg", "Handle<Dlg>", 0}},
         {}},
        {GetMetaClassDescription<DlgConditionalCase>(), "class DlgConditionalCase", 0x8, {kChildBase}, {}},
        {GetMetaClassDescription<DlgNodeChoices>(),
         "class DlgNodeChoices",
         0x8,
         {kNodeBase,
          {"mChoices", "DlgChildSetChoice", 0x20},
          {"mPreChoice", "DlgChildSetChoicesChildPre", 0x20},
          {"mPostChoice", "DlgChildSetChoicesChildPost", 0x20}},
         {}},
        // The child part is listed first although the condition set comes first in memory.
        {GetMetaClassDescription<DlgChoice>(),
         "class DlgChoice",
         0x8,
         {kChildBase, {"Baseclass_DlgConditionSet", "DlgConditionSet", 0x10}},
         {}},
        {GetMetaClassDescription<DlgChoicesChildPre>(), "class DlgChoicesChildPre", 0x8, {kChildBase}, {}},
        {GetMetaClassDescription<DlgChoicesChildPost>(), "class DlgChoicesChildPost", 0x8, {kChildBase}, {}},
        {GetMetaClassDescription<DlgFolderChild>(), "class DlgFolderChild", 0x8, {kChildBase}, {}},
        {GetMetaClassDescription<DlgChildSetChoice>(), "class DlgChildSetChoice", 0, {kChildSetBase}, {}},
        {GetMetaClassDescription<DlgChildSetChoicesChildPre>(),
         "class DlgChildSetChoicesChildPre",
         0,
         {kChildSetBase},
         {}},
        {GetMetaClassDescription<DlgChildSetChoicesChildPost>(),
         "class DlgChildSetChoicesChildPost",
         0,
         {kChildSetBase},
         {}},
        {GetMetaClassDescription<DlgNodeParallel::PElement>(),
         "class DlgNodeParallel::PElement",
         0x8,
         {kChildBase},
         {}},
        {GetMetaClassDescription<DlgNodeSequence::Element>(),
         "class DlgNodeSequence::Element",
         0x8,
         {kChildBase, {"mRepeat", "int", 0x40}, {"mPlayPosition", "int", 0x40}},
         {}},
        {GetMetaClassDescription<DlgChildSetConditionalCase>(),
         "class DlgChildSetConditionalCase",
         0,
         {kChildSetBase},
         {}},
        {GetMetaClassDescription<DlgNodeSequence::DlgChildSetElement>(),
         "class DlgNodeSequence::DlgChildSetElement",
         0,
         {kChildSetBase},
         {}},
        {GetMetaClassDescription<DlgNodeParallel::DlgChildSetElement>(),
         "class DlgNodeParallel::DlgChildSetElement",
         0,
         {kChildSetBase},
         {}},
        {GetMetaClassDescription<DlgNodeCriteria>(),
         "class DlgNodeCriteria",
         0,
         {{"mTestType", "DlgNodeCriteria::EnumTestT", 0},
          {"mFlagsThreshold", "DlgNodeCriteria::EnumThresholdT", 0},
          {"mCriteriaThreshold", "DlgNodeCriteria::EnumThresholdT", 0},
          {"mDefaultResult", "DlgNodeCriteria::EnumDefaultResultT", 0},
          {"mClassFlags", "Flags", 0},
          {"mClassIDs", "Set<int,less<int>>", 0}},
         {}},
        {GetMetaClassDescription<DlgCondition>(),
         "class DlgCondition",
         0x8,
         {{"Baseclass_DlgObjIDOwner", "DlgObjIDOwner", 0x30}},
         {}},
        {GetMetaClassDescription<DlgConditionTime>(),
         "class DlgConditionTime",
         0,
         {kConditionBase, {"mDurationClass", "int", 0x40}, {"mSeconds", "float", 0}},
         {}},
        {GetMetaClassDescription<DlgConditionInput>(), "class DlgConditionInput", 0, {kConditionBase}, {}},
        {GetMetaClassDescription<DlgConditionRule>(),
         "class DlgConditionRule",
         0,
         {kConditionBase, {"mRule", "Rule", 0}},
         {}},
        {GetMetaClassDescription<DlgNodeLogic>(), "class DlgNodeLogic", 0x8, {kNodeBase, {"mRule", "Rule", 0}}, {}},
        {GetMetaClassDescription<DlgNodeInstanceSequence::ElemInstanceData>(),
         "struct DlgNodeInstanceSequence::ElemInstanceData",
         0,
         {{"mElemID", "DlgObjID", 0}, {"miCurNumUsesRemaining", "int", 0}},
         {9}},
        {GetMetaClassDescription<DlgNodeInstanceParallel::ElemInstanceData>(),
         "struct DlgNodeInstanceParallel::ElemInstanceData",
         0,
         {{"mElemID", "DlgObjID", 0}},
         {}},
        {GetMetaClassDescription<DCArray<DlgNodeInstanceSequence::ElemInstanceData>>(),
         "class DCArray<struct DlgNodeInstanceSequence::ElemInstanceData>",
         0x100,
         {{"Baseclass_ContainerInterface", "ContainerInterface", 0x10}, {"mSize", "int", 0}, {"mCapacity", "int", 0}},
         {20, 15, 9, 10, 23}},
        {GetMetaClassDescription<DCArray<DlgNodeInstanceParallel::ElemInstanceData>>(),
         "class DCArray<struct DlgNodeInstanceParallel::ElemInstanceData>",
         0x100,
         {{"Baseclass_ContainerInterface", "ContainerInterface", 0x10}, {"mSize", "int", 0}, {"mCapacity", "int", 0}},
         {20, 15, 9, 10, 23}},
        {GetMetaClassDescription<Map<DlgObjID, int, DlgObjIDLess>>(),
         "class Map<class DlgObjID,int,struct DlgObjIDLess>",
         0x100,
         {{"Baseclass_ContainerInterface", "ContainerInterface", 0x10}},
         {20, 15, 9}},
    };
    for (const DescriptionCase& c : cases) {
        SCOPED_TRACE(c.mName);
        MetaClassDescription* d = c.mpDescription;
        const std::string normalised = Normalised(c.mName);
        EXPECT_STREQ(d->mpTypeInfoName, c.mName.c_str());
        EXPECT_EQ(std::string(d->GetTypeName()), normalised);
        EXPECT_EQ(d->mHash, Symbol(normalised.c_str()).GetCRC());
        EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol(normalised.c_str())), d);
        EXPECT_EQ(d->mFlags & ~kMetaClassInitialized, c.mFlags);
        EXPECT_EQ(MembersOf(d), c.mMembers);
        EXPECT_EQ(OperationsOf(d), c.mOperations);
    }
}

TEST(DlgDescriptions, AbstractBasesAreNeverCreatedThroughTheRegistry) {
    const std::pair<const char*, MetaClassDescription*> bases[] = {
        {"DlgNode", GetMetaClassDescription<DlgNode>()},
        {"DlgChild", GetMetaClassDescription<DlgChild>()},
        {"DlgChildSet", GetMetaClassDescription<DlgChildSet>()},
        {"DlgCondition", GetMetaClassDescription<DlgCondition>()},
    };
    DlgConditionInput source;
    for (const auto& [name, d] : bases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(d->New(), nullptr);
        alignas(std::max_align_t) unsigned char memory[512];
        ASSERT_LE(d->mClassSize, sizeof memory);
        std::memset(memory, 0x5A, sizeof memory);
        d->Construct(memory);
        d->CopyConstruct(memory, &source);
        for (unsigned char byte : memory)
            ASSERT_EQ(byte, 0x5A);
    }
}

TEST(DlgDescriptions, PolymorphicKindsCastToTheirConcreteObjectAndValueTypesDoNot) {
    const std::pair<const char*, MetaClassDescription*> polymorphic[] = {
        {"DlgNodeWait", GetMetaClassDescription<DlgNodeWait>()},
        {"DlgNodeSequence::Element", GetMetaClassDescription<DlgNodeSequence::Element>()},
        {"DlgChoice", GetMetaClassDescription<DlgChoice>()},
        {"DlgNodeChoices", GetMetaClassDescription<DlgNodeChoices>()},
        {"DlgChildSetConditionalCase", GetMetaClassDescription<DlgChildSetConditionalCase>()},
        {"DlgConditionInput", GetMetaClassDescription<DlgConditionInput>()},
        {"DlgCondition", GetMetaClassDescription<DlgCondition>()},
    };
    for (const auto& [name, d] : polymorphic) {
        SCOPED_TRACE(name);
        EXPECT_NE(d->mpTypedEntries->mpCastToConcreteObject, nullptr);
    }
    const std::pair<const char*, MetaClassDescription*> plain[] = {
        {"DlgNodeCriteria", GetMetaClassDescription<DlgNodeCriteria>()},
        {"DlgObjID", GetMetaClassDescription<DlgObjID>()},
        {"ElemInstanceData", GetMetaClassDescription<DlgNodeInstanceSequence::ElemInstanceData>()},
    };
    for (const auto& [name, d] : plain) {
        SCOPED_TRACE(name);
        EXPECT_EQ(d->mpTypedEntries->mpCastToConcreteObject, nullptr);
        EXPECT_NE(d->mpTypedEntries->mpNew, nullptr);
    }
}

TEST(DlgDescriptions, EveryInterfaceOfAWaitNodeAnswersForTheWholeNode) {
    DlgNodeWait wait;
    MetaClassDescription* waitType = GetMetaClassDescription<DlgNodeWait>();
    DlgObjIDOwner* idOwner = &wait;
    TaskOwner* taskOwner = &wait;
    DlgConditionSet* conditions = &wait;
    EXPECT_EQ(idOwner->GetMetaClassDescription(), waitType);
    EXPECT_EQ(taskOwner->GetMetaClassDescription(), waitType);
    EXPECT_EQ(conditions->GetMetaClassDescription(), waitType);
    EXPECT_EQ(conditions->GetThis(), static_cast<void*>(&wait));
    EXPECT_EQ(taskOwner->GetThis(), static_cast<void*>(&wait));

    // Through the registry, from the condition-set part.
    void* object = static_cast<void*>(conditions);
    MetaClassDescription* type = GetMetaClassDescription<DlgConditionSet>();
    type->CastToConcreteObject(&object, &type);
    EXPECT_EQ(object, static_cast<void*>(&wait));
    EXPECT_EQ(type, waitType);
}

TEST(DlgDescriptions, ChildSetsNameTheChildKindTheyHold) {
    DlgChildSetConditionalCase cases;
    DlgNodeSequence::DlgChildSetElement elements;
    DlgNodeParallel::DlgChildSetElement pelements;
    DlgChildSetChoice choices;
    DlgChildSetChoicesChildPre pre;
    DlgChildSetChoicesChildPost post;
    EXPECT_EQ(cases.GetChildClassDescription(), GetMetaClassDescription<DlgConditionalCase>());
    EXPECT_EQ(elements.GetChildClassDescription(), GetMetaClassDescription<DlgNodeSequence::Element>());
    EXPECT_EQ(pelements.GetChildClassDescription(), GetMetaClassDescription<DlgNodeParallel::PElement>());
    EXPECT_EQ(choices.GetChildClassDescription(), GetMetaClassDescription<DlgChoice>());
    EXPECT_EQ(pre.GetChildClassDescription(), GetMetaClassDescription<DlgChoicesChildPre>());
    EXPECT_EQ(post.GetChildClassDescription(), GetMetaClassDescription<DlgChoicesChildPost>());
    EXPECT_EQ(DlgConditionalCase().GetType(), 104);
}

TEST(DlgDescriptions, ChildKindsAnswerTheirTypeIdAndLabel) {
    const DlgChoice choice;
    const DlgChoicesChildPre pre;
    const DlgChoicesChildPost post;
    const DlgFolderChild folderChild;
    const struct {
        const DlgChild* mpChild;
        int mType;
        const char* mpLabel;
    } kinds[] = {
        {&choice, 100, "Choice:"},
        {&pre, 101, "Pre Choice:"},
        {&post, 102, "Post Choice:"},
        {&folderChild, 105, "Chain:"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.mpLabel);
        EXPECT_EQ(k.mpChild->GetType(), k.mType);
        EXPECT_EQ(k.mpChild->GetTypeLabel(), k.mpLabel);
    }
}

TEST(DlgDescriptions, EveryInterfaceOfAChoiceAnswersForTheWholeChoice) {
    DlgChoice choice;
    MetaClassDescription* choiceType = GetMetaClassDescription<DlgChoice>();
    DlgChild* child = &choice;
    DlgConditionSet* conditions = &choice;
    // The child part does not start the object.
    EXPECT_NE(static_cast<void*>(child), static_cast<void*>(&choice));
    EXPECT_EQ(child->GetMetaClassDescription(), choiceType);
    EXPECT_EQ(conditions->GetMetaClassDescription(), choiceType);
    EXPECT_EQ(child->GetThis(), static_cast<void*>(&choice));
    EXPECT_EQ(conditions->GetThis(), static_cast<void*>(&choice));
    EXPECT_EQ(choiceType->CastToBaseClass(&choice, GetMetaClassDescription<DlgChild>()), static_cast<void*>(child));

    void* object = static_cast<void*>(child);
    MetaClassDescription* type = GetMetaClassDescription<DlgChild>();
    type->CastToConcreteObject(&object, &type);
    EXPECT_EQ(object, static_cast<void*>(&choice));
    EXPECT_EQ(type, choiceType);
}

TEST(DlgDescriptions, WaitNodeAndChoiceLayoutsListOnlyTheirTwoBases) {
    ObjectStreams streams;
    EXPECT_EQ(LayoutNames(GetMetaClassDescription<DlgNodeWait>()),
              (std::vector<std::string>{"Baseclass_DlgNode", "Baseclass_DlgConditionSet"}));
    EXPECT_EQ(LayoutNames(GetMetaClassDescription<DlgChoice>()),
              (std::vector<std::string>{"Baseclass_DlgChild", "Baseclass_DlgConditionSet"}));
}

TEST(DlgDescriptions, NamedValueListsRunHeadFirst) {
    using Values = std::vector<std::pair<std::string, int>>;
    MetaClassDescription* element = GetMetaClassDescription<DlgNodeSequence::Element>();
    EXPECT_EQ(EnumValuesOf(element, "mRepeat"), (Values{{"eOne", 2},
                                                        {"eTwo", 3},
                                                        {"eThree", 4},
                                                        {"eFour", 5},
                                                        {"eFive", 6},
                                                        {"eSix", 7},
                                                        {"eIndefinitely", 1},
                                                        {"eMaxPlusOne", 8}}));
    for (MetaEnumValue* v = element->FindMember(String("mRepeat"))->mpEnumValues; v != nullptr; v = v->mpNext)
        EXPECT_EQ(v->mFlags, v->mValue == 8 ? 0x20u : 0u) << v->mpName;
    EXPECT_EQ(EnumValuesOf(element, "mPlayPosition"), (Values{{"eUnspecified", 1}, {"eFirst", 2}, {"eLast", 3}}));

    MetaClassDescription* sequence = GetMetaClassDescription<DlgNodeSequence>();
    EXPECT_EQ(EnumValuesOf(sequence, "mPlaybackMode"), (Values{{"eSequential", 1}, {"eShuffle", 2}}));
    EXPECT_EQ(EnumValuesOf(sequence, "mLifetimeMode"),
              (Values{{"eLooping", 1}, {"eSingleSequence", 2}, {"eSingleSequenceRepeatFinal", 3}}));
    EXPECT_EQ(EnumValuesOf(GetMetaClassDescription<DlgConditionTime>(), "mDurationClass"),
              (Values{{"eIndefinitely", 2}, {"eTimed", 1}}));
    MetaClassDescription* jump = GetMetaClassDescription<DlgNodeJump>();
    EXPECT_EQ(EnumValuesOf(jump, "mJumpTargetClass"), (Values{{"eToParent", 2}, {"eToName", 1}}));
    EXPECT_EQ(EnumValuesOf(jump, "mJumpBehavior"),
              (Values{{"eReturn", 3}, {"eJumpExecuteAndReturn", 2}, {"eJumpAndExecute", 1}}));
}

TEST(DlgNodeCriteriaEnums, ListTheirValuesAndConvertByName) {
    ExpectEnumWrapper(GetMetaClassDescription<DlgNodeCriteria::EnumTestT>(), "DlgNodeCriteria::EnumTestT",
                      {{"eForbidden", 2}, {"eRequired", 1}});
    ExpectEnumWrapper(GetMetaClassDescription<DlgNodeCriteria::EnumThresholdT>(), "DlgNodeCriteria::EnumThresholdT",
                      {{"eAll", 2}, {"eAny", 1}});
    ExpectEnumWrapper(GetMetaClassDescription<DlgNodeCriteria::EnumDefaultResultT>(),
                      "DlgNodeCriteria::EnumDefaultResultT", {{"eDefaultToNotPass", 2}, {"eDefaultToPass", 1}});
    EXPECT_EQ(EnumToText<DlgNodeCriteria::EnumDefaultResultT>(1), "eDefaultToPass");
    EXPECT_STREQ(MetaEnumWrapper<DlgNodeCriteria::EnumDefaultResultT>::kShortName.c_str(), "EnumDefaultResultT");

    const std::vector<std::pair<MetaOpResult (*)(const String&, std::int32_t&), std::string>> wrappers = {
        {&EnumFromText<DlgNodeCriteria::EnumTestT>, "EnumTestT"},
        {&EnumFromText<DlgNodeCriteria::EnumThresholdT>, "EnumThresholdT"},
        {&EnumFromText<DlgNodeCriteria::EnumDefaultResultT>, "EnumDefaultResultT"},
    };
    for (const auto& [fromText, shortName] : wrappers) {
        SCOPED_TRACE(shortName);
        std::int32_t value = 1;
        ConsoleRecorder console;
        EXPECT_EQ(fromText(String(), value), eMetaOp_Fail);
        EXPECT_EQ(value, 1);
        EXPECT_EQ(console.Lines(),
                  (std::vector<ConsoleLine>{
                      {0, "", "MetaOperation_FromString: " + shortName + " - Enum value \"\" not found!"}}));
    }
}
