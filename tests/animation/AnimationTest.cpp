// The Animation base: its description, the stored form without values, value ownership and
// copies.
#include "animation/Animation.h"
#include "AnimationTestSupport.h"
#include "animation/SingleVector3Value.h"
#include "core/Symbol.h"
#include "core/memory/EngineHeap.h"
#include "meta/Flags.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// A value its description (the value base's) cannot copy.
class UncopiableValue : public AnimationValueInterfaceBase {
public:
    MetaClassDescription* GetValueType() override { return ::GetMetaClassDescription<float>(); }
    void ComputeValue(void*, float, float) override {}
};

SingleVector3Value* NewVector(const char* name, Vector3 value, std::uint32_t flags = 0) {
    auto* single = Animation::NewValue<SingleVector3Value>();
    single->mName = Symbol(name);
    single->mValue = value;
    single->mFlags = flags;
    return single;
}

// The body an animation's operation eMetaOpSerialize writes for these fields.
std::string AnimationBody(std::uint32_t flags, Symbol name, float length, float mask, std::uint32_t count) {
    return LE32(4) + LE32(flags) + StoredSymbol(name) + F32(length) + F32(mask) + Block(LE32(count));
}

// The class table of an animation file: the animation and the default-serialised types of its
// members.
std::vector<StreamClass> AnimationClasses() {
    return {CurrentClass(GetMetaClassDescription<Animation>()), CurrentClass(GetMetaClassDescription<Flags>()),
            CurrentClass(GetMetaClassDescription<Symbol>())};
}

} // namespace

TEST(AnimationDescription, NamesItsMembersAndFindsItselfByExtension) {
    MetaClassDescription* d = GetMetaClassDescription<Animation>();
    EXPECT_STREQ(d->mpTypeInfoName, "class Animation");
    EXPECT_EQ(d->mHash, Symbol("Animation").GetCRC());
    EXPECT_STREQ(d->mpExt, "anm");
    EXPECT_EQ(MetaClassDescription::FindByExtension("ANM"), d);

    std::vector<std::pair<std::string, std::uint32_t>> members;
    for (MetaMemberDescription* m = d->mpFirstMember; m != nullptr; m = m->mpNextMember)
        members.emplace_back(std::string(m->mpName) + ":" + std::string(m->GetMemberType()->GetTypeName()),
                             m->mFlags & ~kMetaMemberTypeResolved);
    const std::vector<std::pair<std::string, std::uint32_t>> expected = {
        {"mVersion:int", 0},  {"mFlags:Flags", 0},        {"mName:Symbol", 0},
        {"mLength:float", 0}, {"mAdditiveMask:float", 0}, {"mValues:DCArray<Ptr<AnimationValueInterfaceBase>>", 0x1}};
    EXPECT_EQ(members, expected);
    EXPECT_NE(d->FindOperation(eMetaOpGetLength), nullptr);
    EXPECT_NE(d->FindOperation(eMetaOpSerialize), nullptr);
}

TEST(AnimationSerialize, WritesItsMembersAndTheValueCountWithoutValues) {
    ObjectStreams streams;
    Animation animation;
    animation.mFlags = Flags(0x30);
    animation.mName = Symbol("wave");
    animation.mLength = 2.5f;
    animation.mAdditiveMask = 0.25f;
    animation.AddValue(NewVector("root", {1.0f, 2.0f, 3.0f}));

    const ObjectStreams::Written written = streams.Write(animation);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(animation.mVersion, 4);
    EXPECT_EQ(written.mFile.mBody, AnimationBody(0x30, Symbol("wave"), 2.5f, 0.25f, 1));
    ASSERT_FALSE(written.mFile.mClasses.empty());
    EXPECT_EQ(written.mFile.mClasses[0], CurrentClass(GetMetaClassDescription<Animation>()));
}

TEST(AnimationSerialize, AnEmptyNameBecomesTheFileName) {
    ObjectStreams streams;
    Animation written;
    const ObjectStreams::Written file = streams.Write(written);
    EXPECT_EQ(written.mName, Symbol("out.bin"));
    // What was written is the empty name.
    EXPECT_EQ(file.mFile.mBody, AnimationBody(0, Symbol(), 0.0f, 0.0f, 0));

    Animation read;
    const ObjectStreams::Read reading =
        streams.ReadInto(read, AnimationBody(0, Symbol(), 1.5f, 0.0f, 0), AnimationClasses());
    EXPECT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mName, Symbol("IN.BIN"));
    EXPECT_EQ(read.mLength, 1.5f);
    EXPECT_EQ(reading.mErrorFlags, 0u);
}

TEST(AnimationSerialize, ABlockThatCannotHoldItsValuesIsSkippedToItsEndWithAConsoleLine) {
    ConsoleRecorder console;
    ObjectStreams streams;
    Animation read;
    // Version 4: count 2, a data-buffer size, no types, then four bytes where two flag words belong.
    const std::string block = Block(LE32(2) + LE32(0) + LE32(0) + "tail");
    const std::string body = LE32(4) + LE32(0) + StoredSymbol(Symbol("walk")) + F32(3.0f) + F32(0.0f) + block;
    const ObjectStreams::Read reading = streams.ReadInto(read, body, AnimationClasses());
    EXPECT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(reading.mConsumed, body.size());
    EXPECT_EQ(reading.mErrorFlags, 0u);
    EXPECT_EQ(read.mValues.GetSize(), 0);
    EXPECT_EQ(read.mLength, 3.0f);
    ASSERT_EQ(console.Lines().size(), 1u);
    EXPECT_EQ(console.Lines()[0].channel, "Animation");
    EXPECT_NE(console.Lines()[0].text.find("2 value flags do not fit the 4 bytes left"), std::string::npos);
}

TEST(AnimationSerialize, AFileCutShortAnywhereFailsTheStreamAndAnswersFailure) {
    ConsoleRecorder console;
    const std::string body = AnimationBody(0x30, Symbol("walk"), 2.5f, 0.25f, 0);
    // Every cut: inside the members, the block size of the value count, the count itself.
    for (std::size_t cut = 0; cut < body.size(); ++cut) {
        SCOPED_TRACE(cut);
        ObjectStreams streams;
        Animation read;
        const ObjectStreams::Read reading = streams.ReadInto(read, body.substr(0, cut), AnimationClasses());
        EXPECT_EQ(reading.mResult, eMetaOp_Fail);
        EXPECT_EQ(reading.mErrorFlags, kMetaStreamErrorFailed);
        EXPECT_EQ(read.mValues.GetSize(), 0);
    }
    ObjectStreams streams;
    Animation whole;
    EXPECT_EQ(streams.ReadInto(whole, body, AnimationClasses()).mResult, eMetaOp_Succeed);
}

TEST(AnimationLength, OperationElevenGivesTheLength) {
    Animation animation;
    animation.mLength = 4.25f;
    float length = 0.0f;
    EXPECT_EQ(
        Meta::PerformOperation(&animation, GetMetaClassDescription<Animation>(), nullptr, eMetaOpGetLength, &length),
        eMetaOp_Succeed);
    EXPECT_EQ(length, 4.25f);
}

TEST(AnimationValues, ClearingDeletesOwnedValuesAndLeavesTheOthers) {
    SingleVector3Value* shared = NewVector("shared", {}, AnimationValueInterfaceBase::kValueNotOwned);
    {
        Animation animation;
        animation.mLength = 2.0f;
        ASSERT_TRUE(animation.AddValue(NewVector("owned", {})));
        ASSERT_TRUE(animation.AddValue(shared));
        EXPECT_EQ(animation.FindValueIndex(shared), 1);
        animation.ClearValues();
        EXPECT_EQ(animation.mValues.GetSize(), 0);
        EXPECT_EQ(animation.mLength, 0.0f);
        // Destroying the animation again must not reach the value it does not own.
        animation.AddValue(shared);
    }
    EXPECT_EQ(shared->mName, Symbol("shared"));
    Animation::DeleteValue(shared);
}

TEST(AnimationCopy, OwnedValuesAreCopiedAndTheOthersListedByBoth) {
    SingleVector3Value* shared = NewVector("shared", {}, AnimationValueInterfaceBase::kValueNotOwned);
    auto* source = new Animation();
    source->mName = Symbol("idle");
    source->mLength = 3.0f;
    source->mFlags = Flags(0x8);
    source->mVersion = 4;
    source->mAdditiveMask = 0.5f;
    source->AddValue(NewVector("head", {1.0f, 2.0f, 3.0f}, 0x3000000));
    source->AddValue(shared);

    MetaClassDescription* d = GetMetaClassDescription<Animation>();
    void* memory = EngineHeap::Alloc(sizeof(Animation));
    d->CopyConstruct(memory, source);
    auto* copy = static_cast<Animation*>(memory);
    EXPECT_EQ(copy->mName, Symbol("idle"));
    EXPECT_EQ(copy->mLength, 3.0f);
    EXPECT_EQ(copy->mFlags, Flags(0x8));
    EXPECT_EQ(copy->mVersion, 4);
    EXPECT_EQ(copy->mAdditiveMask, 0.5f);
    ASSERT_EQ(copy->mValues.GetSize(), 2);
    EXPECT_NE(copy->mValues[0].Get(), source->mValues[0].Get());
    auto* head = dynamic_cast<SingleVector3Value*>(copy->mValues[0].Get());
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->mName, Symbol("head"));
    EXPECT_EQ(head->mFlags, 0x3000000u);
    EXPECT_EQ(head->mValue, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(copy->mValues[1].Get(), shared);

    // Each deletes its own copy once (sanitizers see a double free or a leak).
    delete source;
    EXPECT_EQ(head->mName, Symbol("head"));
    d->Delete(copy);
    Animation::DeleteValue(shared);
}

TEST(AnimationCopy, AValueItsDescriptionCannotCopyIsLeftOutWithAConsoleLine) {
    ConsoleRecorder console;
    Animation source;
    source.AddValue(Animation::NewValue<UncopiableValue>());
    source.AddValue(NewVector("kept", {}));
    Animation copy(source);
    ASSERT_EQ(copy.mValues.GetSize(), 1);
    EXPECT_EQ(copy.mValues[0]->mName, Symbol("kept"));
    ASSERT_EQ(console.Lines().size(), 1u);
    EXPECT_EQ(
        console.Lines()[0],
        (ConsoleLine{0, "Animation", "Animation: a copy leaves out a value of type AnimationValueInterfaceBase"}));
}

TEST(AnimationCopy, WithoutValuesCopiesTheFieldsOnly) {
    Animation source;
    source.mLength = 2.0f;
    source.AddValue(NewVector("a", {}));
    Animation copy(source, Animation::kWithoutValues);
    EXPECT_EQ(copy.mLength, 2.0f);
    EXPECT_EQ(copy.mValues.GetSize(), 0);
}
