#pragma once

// What the chore_stream fuzz target and its seed writer share: the objects a fuzzed body is read
// into, a filled sample of them, and the write of all three.
#include "chore/Chore.h"
#include "chore/PhonemeTable.h"
#include "core/Symbol.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaHooks.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "record_stream_support.h"
#include "render/Z4Texture.h"
#include "resources/Handle.h"
#include "testsupport/StreamTestFiles.h"

#include <cstdint>
#include <cstdlib>

namespace ChoreStreamFuzz {

struct Contents {
    Chore mChore;
    PhonemeTable mTable;
    Z4Texture mTexture;
};

inline void RegisterTypes() {
    RegisterMetaTypes();
    GetMetaClassDescription<Chore>();
    GetMetaClassDescription<PhonemeTable>();
    GetMetaClassDescription<Z4Texture>();
    GetMetaClassDescription<DCArray<String>>();
    GetMetaClassDescription<DCArray<int>>();
}

using RecordStream::Serialize;

// False when one of the three answered 0.
inline bool SerializeAll(Contents& contents, MetaStream& stream) {
    const bool chore = Serialize(contents.mChore, stream);
    const bool table = Serialize(contents.mTable, stream);
    const bool texture = Serialize(contents.mTexture, stream);
    return chore && table && texture;
}

// Every member and element set, so a write lists every layout the objects walk. Needs the object
// cache for the handles' names.
inline void Fill(Contents& contents) {
    Chore& chore = contents.mChore;
    chore.mName = "wave.chore";
    chore.mLength = 1.5f;
    chore.mChoreSceneFile = "room.scene";
    chore.mSynchronizedToLocalization = Symbol("hello");
    chore.mEditorProps.SetKeyValue<int>(Symbol("Layer"), 2, true);
    DCArray<String> names;
    names.AppendElement(String("arm.anm"));
    names.AppendElement(String("step.chore"));
    chore.mDependencies.SetNames(names);
    ChoreResource* resource = chore.AddResource();
    resource->mResName = "arm.anm";
    resource->mResLength = 1.25f;
    resource->mPriority = 3;
    resource->mFlags.mFlags = ChoreResource::kNoMoverValues | ChoreResource::kBeginsSequence;
    resource->mhObject.SetObject(String("arm.anm"), GetMetaClassDescription<Animation>());
    resource->mControlAnimation.mName = Symbol("arm values");
    resource->mBlocks.AppendElement({0.5f, 1.0f, true, 2.0f});
    resource->mBlocks.AppendElement({1.25f, 1.5f, false, 1.0f});
    resource->mbEnabled = false;
    resource->mResourceProperties.SetKeyValue<float>(Symbol("Weight"), 0.5f, true);
    ChoreAgent* agent = chore.AddAgent();
    agent->mAgentName = "Bob";
    agent->mFlags.mFlags = 1;
    agent->mResources.AppendElement(0);
    agent->mAttachment.mbDoAttach = true;
    agent->mAttachment.mAttachTo = "Horse";
    agent->mAttachment.mAttachToNode = "saddle";
    agent->mAttachment.mAttachPos = Vector3(0.0f, 1.0f, 0.0f);
    agent->mAttachment.mAttachQuat = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);

    PhonemeTable& table = contents.mTable;
    table.mName = "bob.ptable";
    PhonemeTable::PhonemeEntry& entry = table.mAnimations[Symbol("AH")];
    entry.mAnimation.SetAnimation(Handle<Animation>(String("mouth_ah.anm")));
    entry.mRelativePriority = 2;
    table.mAnimations[Symbol("OO")].mAnimation.SetChore(Handle<Chore>(String("mouth_oo.chore")));

    Z4Texture& texture = contents.mTexture;
    texture.mName = "brick.d3dtx";
    texture.mbHasTextureData = true;
    texture.mWidth = 2;
    texture.mHeight = 2;
    texture.mAlphaMode = Z4Texture::eTxAlphaBlend;
    const std::uint8_t pixels[4] = {1, 2, 3, 4};
    texture.mTextureData.SetData(4, pixels);
}

// The body a write produces, and the class table it lists (in "mem/"); ok is false when a
// serialise failed (a chore whose editor properties are flagged never to be written).
inline RecordStream::Written Write(Contents& contents, bool* ok = nullptr) {
    return RecordStream::WriteWith([&](MetaStream& stream) { return SerializeAll(contents, stream); }, ok);
}

} // namespace ChoreStreamFuzz
