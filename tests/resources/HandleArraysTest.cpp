// Arrays of handles to the engine's resource types, and the handle operations of audio data and
// locked animations.
#include "CacheFixture.h"
#include "animation/Animation.h"
#include "chore/Chore.h"
#include "containers/DCArray.h"
#include "containers/StreamFixture.h"
#include "media/AudioData.h"
#include "media/SoundData.h"
#include "meta/Meta.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"
#include "resources/HandleLock.h"
#include "services/Rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using HandleArraysTest = CacheTest;

std::string NameBody(const std::string& name) {
    return StreamFixture::LE32(static_cast<std::uint32_t>(name.size())) + name;
}

std::vector<int> InstalledOperations(MetaClassDescription* description) {
    std::vector<int> ids;
    for (const MetaOperationDescription* r = description->mMetaOperationsList; r != nullptr; r = r->mpNext)
        ids.insert(ids.begin(), r->id);
    return ids;
}

// Writes [first, empty, second] and reads it back into an empty array.
template <class T> void ExpectNamesStoredAndReadBack(const char* first, const char* second, const char* typeName) {
    SCOPED_TRACE(typeName);
    StreamFixture::Streams streams;
    MetaClassDescription* description = GetMetaClassDescription<DCArray<Handle<T>>>();
    EXPECT_EQ(description->GetTypeName(), String("DCArray<Handle<") + typeName + ">>");
    EXPECT_EQ(InstalledOperations(description), (std::vector<int>{20, 15, 9, 10, 23}));
    EXPECT_EQ(GetMetaClassDescription<Handle<T>>()->mFlags & 0x20004u, 0x20004u);

    DCArray<Handle<T>> array;
    array.AddNewElement()->SetObject(first);
    array.AddNewElement();
    array.AddNewElement()->SetObject(second);
    const std::string body = StreamFixture::LE32(3) + NameBody(first) + NameBody("") + NameBody(second);
    const StreamFixture::Written written = streams.Write(array);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mBody, body);

    DCArray<Handle<T>> back;
    EXPECT_EQ(streams.ReadInto(back, body).mResult, eMetaOp_Succeed);
    ASSERT_EQ(back.GetSize(), 3);
    EXPECT_EQ(back[0].GetObjectInfo(), array[0].GetObjectInfo());
    EXPECT_TRUE(back[1].IsEmpty());
    EXPECT_EQ(back[2].GetObjectInfo(), array[2].GetObjectInfo());
    EXPECT_EQ(back[2].GetTypeDescription(), GetMetaClassDescription<T>());
}

} // namespace

TEST_F(HandleArraysTest, ArraysStoreEachResourceNameAndAnEmptyHandleAsAnEmptyName) {
    ExpectNamesStoredAndReadBack<PropertySet>("module_a.prop", "module_b.prop", "PropertySet");
    ExpectNamesStoredAndReadBack<SoundData>("door.wav", "step.ogg", "SoundData");
    ExpectNamesStoredAndReadBack<AudioData>("music.aud", "voice.aud", "AudioData");
    ExpectNamesStoredAndReadBack<Rules>("town.rules", "castle.rules", "Rules");
    ExpectNamesStoredAndReadBack<Chore>("wave.chore", "bow.chore", "Chore");
}

TEST_F(HandleArraysTest, GrowingRemovingAndClearingReleaseExactlyOneReferencePerElement) {
    Handle<PropertySet> held("shared.prop");
    HandleObjectInfo* record = held.GetObjectInfo();
    ASSERT_NE(record, nullptr);
    const int base = record->GetHandleCount();

    DCArray<Handle<PropertySet>> array;
    for (int i = 0; i < 4; ++i)
        *array.AddNewElement() = held;
    ASSERT_EQ(array.GetCapacity(), 4);
    EXPECT_EQ(record->GetHandleCount(), base + 4);

    array.AddNewElement(); // grows to 8
    EXPECT_EQ(array.GetCapacity(), 8);
    EXPECT_EQ(record->GetHandleCount(), base + 4);

    array.RemoveElement(0);
    EXPECT_EQ(record->GetHandleCount(), base + 3);
    static_cast<ContainerInterface&>(array).SetElement(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(record->GetHandleCount(), base + 2);
    EXPECT_TRUE(array[0].IsEmpty());
    {
        DCArray<Handle<PropertySet>> copy(array);
        EXPECT_EQ(record->GetHandleCount(), base + 4);
    }
    EXPECT_EQ(record->GetHandleCount(), base + 2);
    array.ClearElements();
    EXPECT_EQ(record->GetHandleCount(), base);
    EXPECT_EQ(array.GetSize(), 0);
}

TEST_F(HandleArraysTest, AnAudioHandleReadWithAnEmptyNameKeepsItsResource) {
    StreamFixture::Streams streams;
    Handle<AudioData> handle(String("theme.aud"));
    HandleObjectInfo* record = handle.GetObjectInfo();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(handle.GetTypeDescription(), GetMetaClassDescription<AudioData>());

    EXPECT_EQ(streams.ReadInto(handle, NameBody("")).mResult, eMetaOp_Succeed);
    EXPECT_EQ(handle.GetObjectInfo(), record);

    EXPECT_EQ(streams.ReadInto(handle, NameBody("Other.AUD")).mResult, eMetaOp_Succeed);
    EXPECT_EQ(handle.GetObjectName(), "other.aud");
    EXPECT_EQ(handle.GetTypeDescription(), GetMetaClassDescription<AudioData>());
}

TEST_F(HandleArraysTest, ALockedAnimationSetFromTextMovesItsLock) {
    MetaClassDescription* description = GetMetaClassDescription<HandleLock<Animation>>();
    HandleLock<Animation> lock(String("walk.anm"));
    HandleObjectInfo* walk = lock.GetObjectInfo();
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(walk->GetLockCount(), 1);
    const int walkHandles = walk->GetHandleCount();

    String same("walk.anm");
    EXPECT_EQ(Meta::PerformOperation(&lock, description, nullptr, eMetaOpFromString, &same), eMetaOp_Succeed);
    EXPECT_EQ(lock.GetObjectInfo(), walk);
    EXPECT_EQ(walk->GetLockCount(), 1);
    EXPECT_EQ(walk->GetHandleCount(), walkHandles);

    String other("run.anm");
    EXPECT_EQ(Meta::PerformOperation(&lock, description, nullptr, eMetaOpFromString, &other), eMetaOp_Succeed);
    HandleObjectInfo* run = lock.GetObjectInfo();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->GetObjectName(), "run.anm");
    EXPECT_EQ(run->GetLockCount(), 1);
    EXPECT_EQ(walk->GetLockCount(), 0);
    EXPECT_EQ(walk->GetHandleCount(), walkHandles - 1);
}
