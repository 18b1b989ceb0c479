#include "animation/Animation.h"

#include "core/Console.h"
#include "files/BitBuffer.h"
#include "files/FileInterface.h"
#include "files/SymbolCodeTable.h"
#include "meta/CopyAsMostDerived.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "playback/PlaybackConstants.h"
#include "playback/PlaybackController.h"

#include <algorithm>
#include <cfloat>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

bool IsOwned(const AnimationValueInterfaceBase* value) {
    return (value->mFlags & AnimationValueInterfaceBase::kValueNotOwned) == 0;
}

// The text after the last '/' or '\'.
String FileNamePart(const String& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == String::npos ? path : String(path.substr(slash + 1));
}

using Base = AnimationValueInterfaceBase;

// Bytes of one version-4 type entry: type Symbol, count, type word.
constexpr std::uint32_t kTypeEntryBytes = 12;

} // namespace

// Reads what the block of a stored animation holds after the value count. Every count, size and
// total is checked against the bytes left in the block (a value stores at least one byte) before
// anything is allocated; what cannot be loaded leaves one console line and none of this load's
// values.
class Animation::Loader {
public:
    Loader(Animation& animation, MetaStream& stream)
        : mAnimation(animation), mStream(stream), mFirst(animation.mValues.GetSize()) {}

    // False, with the console line written, when the block holds no animation this can load.
    bool Load(std::uint32_t count) {
        if (Left() == 0)
            return true; // the writer's own form: the count and nothing else
        if (mAnimation.mVersion < 0)
            return Fail("version %d is not a version of animation files", static_cast<int>(mAnimation.mVersion));
        if (!(mAnimation.mVersion >= 4 ? LoadArena() : LoadGroups()))
            return false;
        if (mAnimation.mVersion >= 3 && !ReadFlags(count))
            return false;
        if (mAnimation.mVersion >= 2 && !ReadNames(count))
            return false;
        ClaimValues();
        return !mStream.HasFailed();
    }

    // Destroys this load's values and frees the arena and buffer it made.
    void Undo() {
        ClaimValues();
        while (mAnimation.mValues.GetSize() > mFirst) {
            const int last = mAnimation.mValues.GetSize() - 1;
            AnimationValueInterfaceBase* value = mAnimation.mValues[last].Get();
            mAnimation.mValues[last] = nullptr;
            mAnimation.mValues.RemoveElement(last);
            if (value != nullptr)
                mAnimation.ReleaseValue(value);
        }
        if (mbMadeStorage) {
            EngineHeap::Free(mAnimation.mpValueArena);
            EngineHeap::Free(mAnimation.mpDataBuffer);
            mAnimation.mpValueArena = nullptr;
            mAnimation.mValueArenaSize = 0;
            mAnimation.mpDataBuffer = nullptr;
            mAnimation.mDataBufferSize = 0;
        }
    }

private:
    struct TypeEntry {
        MetaClassDescription* mpDescription = nullptr;
        std::uint16_t mCount = 0;
        std::uint16_t mTypeWord = 0;
        std::uint32_t mSlot = 0;
    };

    std::uint32_t Left() { return mStream.GetBlockBytesLeft(); }

    // Ownership is decided here, not by the file: the animation owns what it built (else it
    // would leak), and no mixer entry may delete a value, which may lie in the arena.
    void ClaimValues() {
        for (int i = mFirst; i < mAnimation.mValues.GetSize(); ++i) {
            if (AnimationValueInterfaceBase* value = mAnimation.mValues[i].Get())
                value->mFlags &= ~(Base::kValueNotOwned | Base::kValueOwnedByMixer);
        }
    }
    int Loaded() const { return mAnimation.mValues.GetSize() - mFirst; }

    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char what[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(what, sizeof(what), format, args);
        va_end(args);
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kAnimation,
                   "Animation: \"%s\": %s at offset 0x%X; no values loaded\n", mStream.GetFullName().c_str(), what,
                   static_cast<unsigned>(mStream.GetPos()));
        return false;
    }

    // The description of a stored type, when it is a value kind files store (keyed, compressed
    // or single values). Other animated values are not built from files: a mixer, for one,
    // mixes what others contribute and lives in a pool of its own.
    MetaClassDescription* FindValueType(Symbol symbol, bool inArena) {
        MetaClassDescription* description = MetaClassDescription::FindBySymbol(symbol);
        if (description == nullptr) {
            Fail("type 0x%016llX names no registered type", static_cast<unsigned long long>(symbol.GetCRC()));
            return nullptr;
        }
        if (!description->IsA(::GetMetaClassDescription<AnimationValueInterfaceBase>())) {
            Fail("type %s is no animated value", description->GetTypeName().c_str());
            return nullptr;
        }
        const MetaTypedEntries* entries = description->mpTypedEntries;
        const bool buildable =
            entries != nullptr && entries->mpDestroy != nullptr &&
            (inArena ? entries->mpConstruct != nullptr : entries->mpNew != nullptr && entries->mpDelete != nullptr);
        if (!buildable || description->mClassSize == 0 || !AnimationValueInterfaceBase::IsStoredKind(description)) {
            Fail("type %s is no stored value kind", description->GetTypeName().c_str());
            return nullptr;
        }
        return description;
    }

    // Lists the value object of description's type; false (the object destroyed) without room.
    bool Append(void* object, MetaClassDescription* description, AnimationValueInterfaceBase*& value) {
        value = static_cast<AnimationValueInterfaceBase*>(
            description->CastToBaseClass(object, ::GetMetaClassDescription<AnimationValueInterfaceBase>()));
        if (value != nullptr && mAnimation.mValues.AppendElement(Ptr<AnimationValueInterfaceBase>(value)))
            return true;
        return Fail("no memory to list a value of type %s", description->GetTypeName().c_str());
    }

    bool LoadArena() {
        if (Left() < 8)
            return Fail("the block ends inside the data-buffer size and type count");
        std::uint32_t bufferSize = 0;
        std::uint32_t typeCount = 0;
        mStream.Serialize(bufferSize);
        mStream.Serialize(typeCount);
        if (typeCount > Left() / kTypeEntryBytes)
            return Fail("%u value types do not fit the %u bytes left", static_cast<unsigned>(typeCount),
                        static_cast<unsigned>(Left()));
        Vector<TypeEntry> entries;
        entries.reserve(typeCount);
        std::uint64_t valueCount = 0;
        std::uint64_t arenaSize = 0;
        for (std::uint32_t i = 0; i < typeCount; ++i) {
            std::uint64_t symbol = 0;
            TypeEntry entry;
            mStream.Serialize(symbol);
            mStream.Serialize(entry.mCount);
            mStream.Serialize(entry.mTypeWord);
            entry.mpDescription = FindValueType(Symbol::FromCRC(symbol), true);
            if (entry.mpDescription == nullptr)
                return false;
            entry.mSlot = (entry.mpDescription->mClassSize + kArenaAlignment - 1) / kArenaAlignment * kArenaAlignment;
            valueCount += entry.mCount;
            arenaSize += std::uint64_t{entry.mCount} * entry.mSlot;
            entries.push_back(entry);
        }
        if (valueCount > Left())
            return Fail("%llu values do not fit the %u bytes left", static_cast<unsigned long long>(valueCount),
                        static_cast<unsigned>(Left()));
        if (bufferSize > Left())
            return Fail("a data buffer of %u bytes does not fit the %u bytes left", static_cast<unsigned>(bufferSize),
                        static_cast<unsigned>(Left()));
        if (arenaSize > UINT32_MAX)
            return Fail("values of %llu bytes are more than one block holds",
                        static_cast<unsigned long long>(arenaSize));

        // A second load replaces the first: one arena and one buffer per animation.
        if (mAnimation.mpValueArena != nullptr || mAnimation.mpDataBuffer != nullptr) {
            mAnimation.DropValues();
            mFirst = 0;
        }
        mbMadeStorage = true;
        if (arenaSize > 0) {
            mAnimation.mpValueArena = EngineHeap::Alloc(static_cast<std::size_t>(arenaSize));
            if (mAnimation.mpValueArena == nullptr)
                return Fail("no memory for values of %llu bytes", static_cast<unsigned long long>(arenaSize));
            mAnimation.mValueArenaSize = static_cast<std::uint32_t>(arenaSize);
        }
        if (bufferSize > 0) {
            mAnimation.mpDataBuffer = static_cast<std::uint8_t*>(EngineHeap::Alloc(bufferSize));
            if (mAnimation.mpDataBuffer == nullptr)
                return Fail("no memory for a data buffer of %u bytes", static_cast<unsigned>(bufferSize));
            std::memset(mAnimation.mpDataBuffer, 0, bufferSize);
            mAnimation.mDataBufferSize = bufferSize;
        }
        const std::int64_t capacity =
            std::int64_t{mAnimation.mValues.GetSize()} + static_cast<std::int64_t>(valueCount);
        if (capacity > mAnimation.mValues.GetCapacity() && !mAnimation.mValues.Reallocate(static_cast<int>(capacity)))
            return Fail("no memory to list %llu values", static_cast<unsigned long long>(valueCount));

        AnimationLoadContext context(mStream, mAnimation.mpDataBuffer, mAnimation.mDataBufferSize);
        auto* cursor = static_cast<std::uint8_t*>(mAnimation.mpValueArena);
        for (const TypeEntry& entry : entries) {
            for (std::uint32_t i = 0; i < entry.mCount; ++i) {
                entry.mpDescription->Construct(cursor);
                AnimationValueInterfaceBase* value = nullptr;
                if (!Append(cursor, entry.mpDescription, value)) {
                    entry.mpDescription->Destroy(cursor);
                    return false;
                }
                cursor += entry.mSlot;
                value->Serialize(context, entry.mTypeWord);
                if (mStream.HasFailed())
                    return false;
            }
        }
        return true;
    }

    bool LoadGroups() {
        const bool named = mAnimation.mVersion == 0;
        if (Left() < 4)
            return Fail("the block ends inside the type count");
        std::uint32_t typeCount = 0;
        mStream.Serialize(typeCount);
        // The least a group holds: its type (a text length, or a Symbol) and its count.
        const std::uint32_t leastGroup = named ? 8u : 12u;
        if (typeCount > Left() / leastGroup)
            return Fail("%u value types do not fit the %u bytes left", static_cast<unsigned>(typeCount),
                        static_cast<unsigned>(Left()));
        for (std::uint32_t group = 0; group < typeCount; ++group) {
            Symbol type;
            if (named) {
                String name;
                mStream.SerializeString(name);
                type = Symbol(name);
                if (MetaClassDescription::FindBySymbol(type) == nullptr) {
                    MetaClassDescription::NormalizeTypeName(name);
                    type = Symbol(name);
                }
            } else {
                std::uint64_t symbol = 0;
                mStream.Serialize(symbol);
                type = Symbol::FromCRC(symbol);
            }
            if (mStream.HasFailed())
                return false;
            MetaClassDescription* description = FindValueType(type, false);
            if (description == nullptr)
                return false;
            std::uint32_t count = 0;
            mStream.Serialize(count);
            if (count > Left())
                return Fail("%u values do not fit the %u bytes left", static_cast<unsigned>(count),
                            static_cast<unsigned>(Left()));
            for (std::uint32_t i = 0; i < count; ++i) {
                void* object = description->New();
                if (object == nullptr)
                    return Fail("no memory for a value of type %s", description->GetTypeName().c_str());
                AnimationValueInterfaceBase* value = nullptr;
                if (!Append(object, description, value)) {
                    description->Delete(object);
                    return false;
                }
                AnimationLoadContext context(mStream);
                value->Serialize(context, 0);
                if (mStream.HasFailed())
                    return false;
            }
        }
        return true;
    }

    // Stored flags replace what the values read; words beyond the loaded values are skipped.
    bool ReadFlags(std::uint32_t count) {
        if (count > Left() / 4)
            return Fail("%u value flags do not fit the %u bytes left", static_cast<unsigned>(count),
                        static_cast<unsigned>(Left()));
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t flags = 0;
            mStream.Serialize(flags);
            if (static_cast<std::int64_t>(i) < Loaded())
                mAnimation.mValues[mFirst + static_cast<int>(i)]->mFlags = flags;
        }
        return true;
    }

    bool ReadNames(std::uint32_t count) {
        if (Left() < 2)
            return Fail("the block ends inside the name table size");
        std::uint16_t packedBytes = 0;
        mStream.Serialize(packedBytes);
        if (packedBytes == 0) {
            if (count > Left() / 8)
                return Fail("%u value names do not fit the %u bytes left", static_cast<unsigned>(count),
                            static_cast<unsigned>(Left()));
            for (std::uint32_t i = 0; i < count; ++i) {
                std::uint64_t name = 0;
                mStream.Serialize(name);
                if (static_cast<std::int64_t>(i) < Loaded())
                    mAnimation.mValues[mFirst + static_cast<int>(i)]->mName = Symbol::FromCRC(name);
            }
            return true;
        }
        if (packedBytes > Left())
            return Fail("%u bytes of packed names do not fit the %u bytes left", static_cast<unsigned>(packedBytes),
                        static_cast<unsigned>(Left()));
        Vector<std::uint8_t> packed(packedBytes);
        mStream.ReadData(packed.data(), packedBytes);
        if (mStream.HasFailed())
            return false;
        // Only archive files supply a name code: their archive's symbol table.
        FileInterface* file = mStream.GetFile();
        const auto* code = file != nullptr ? static_cast<const SymbolCodeTable*>(file->GetStreamData()) : nullptr;
        if (code == nullptr || code->GetRoot() == nullptr) {
            // The values keep the names they read; nothing else of the file is lost.
            ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kAnimation,
                       "Animation: \"%s\": packed value names but no name code to read them with\n",
                       mStream.GetFullName().c_str());
            return true;
        }
        BitBuffer bits;
        bits.SetBuffer(static_cast<const void*>(packed.data()), packed.size());
        const int named = static_cast<int>(std::min<std::int64_t>(count, Loaded()));
        for (int i = 0; i < named; ++i) {
            const Symbol name = code->Decode(bits);
            if (bits.HasFailed()) {
                ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kAnimation,
                           "Animation: \"%s\": the packed names end after %d of %d values\n",
                           mStream.GetFullName().c_str(), i, named);
                break;
            }
            mAnimation.mValues[mFirst + i]->mName = name;
        }
        return true;
    }

    Animation& mAnimation;
    MetaStream& mStream;
    int mFirst;
    bool mbMadeStorage = false;
};

Animation::Animation(const Animation& other) : Animation(other, kWithoutValues) {
    CopyValuesFrom(other, &CopyValue);
}

Animation::Animation(const Animation& other, WithoutValues)
    : mFlags(other.mFlags), mVersion(other.mVersion), mName(other.mName), mLength(other.mLength),
      mAdditiveMask(other.mAdditiveMask) {}

Animation::Animation(Animation& other, TakeOver) {
    TakeContents(other);
}

Animation::~Animation() {
    DropValues();
}

MetaClassDescription* Animation::GetMetaClassDescription() {
    return ::GetMetaClassDescription<Animation>();
}

bool Animation::AddValue(AnimationValueInterfaceBase* value) {
    if (value == nullptr)
        return false;
    return mValues.AppendElement(Ptr<AnimationValueInterfaceBase>(value));
}

int Animation::FindValueIndex(const AnimationValueInterfaceBase* value) const {
    for (int i = 0; i < mValues.GetSize(); ++i) {
        if (mValues[i].Get() == value)
            return i;
    }
    return -1;
}

AnimationValueInterfaceBase* Animation::FindValue(Symbol name, MetaClassDescription* valueType,
                                                  std::int32_t kind) const {
    for (const Ptr<AnimationValueInterfaceBase>& entry : mValues) {
        AnimationValueInterfaceBase* value = entry.Get();
        if (value == nullptr || value->mName.GetCRC() != name.GetCRC())
            continue;
        if (valueType != nullptr && value->GetValueType() != valueType)
            continue;
        if (kind != 0 && value->GetTargetKind() != kind)
            continue;
        return value;
    }
    return nullptr;
}

bool Animation::IsInArena(const AnimationValueInterfaceBase* value) const {
    if (mpValueArena == nullptr)
        return false;
    const auto address = reinterpret_cast<std::uintptr_t>(value);
    const auto start = reinterpret_cast<std::uintptr_t>(mpValueArena);
    return address >= start && address - start < mValueArenaSize;
}

void Animation::ReleaseValue(AnimationValueInterfaceBase* value) {
    if (value == nullptr || !IsOwned(value))
        return;
    if (IsInArena(value))
        value->~AnimationValueInterfaceBase();
    else
        DeleteValue(value);
}

void Animation::DropValues() {
    for (Ptr<AnimationValueInterfaceBase>& entry : mValues) {
        AnimationValueInterfaceBase* value = entry.Get();
        entry = nullptr;
        ReleaseValue(value);
    }
    mValues.ClearElements();
    EngineHeap::Free(mpValueArena);
    EngineHeap::Free(mpDataBuffer);
    mpValueArena = nullptr;
    mValueArenaSize = 0;
    mpDataBuffer = nullptr;
    mDataBufferSize = 0;
}

void Animation::ClearValues() {
    DropValues();
    mLength = 0.0f;
}

bool Animation::RemoveValue(Ptr<AnimationValueInterfaceBase>& value) {
    AnimationValueInterfaceBase* removed = value.Get();
    const int index = removed != nullptr ? FindValueIndex(removed) : -1;
    if (index < 0)
        return false;
    mValues.RemoveElement(index);
    value = nullptr;
    ReleaseValue(removed);
    return true;
}

void Animation::TakeContents(Animation& other) {
    if (&other == this)
        return;
    ClearValues();
    mName = other.mName;
    mLength = other.mLength;
    mValues = std::move(other.mValues);
    mpValueArena = std::exchange(other.mpValueArena, nullptr);
    mValueArenaSize = std::exchange(other.mValueArenaSize, 0);
    mpDataBuffer = std::exchange(other.mpDataBuffer, nullptr);
    mDataBufferSize = std::exchange(other.mDataBufferSize, 0);
}

bool Animation::HasAdditiveValues() const {
    return std::any_of(mValues.begin(), mValues.end(), [](const Ptr<AnimationValueInterfaceBase>& entry) {
        return entry.Get() != nullptr && entry->IsAdditive();
    });
}

bool Animation::AreAllValuesConstant() const {
    return std::all_of(mValues.begin(), mValues.end(), [](const Ptr<AnimationValueInterfaceBase>& entry) {
        return entry.Get() == nullptr || entry->IsConstant();
    });
}

bool Animation::AreAllValuesEmpty() const {
    return std::all_of(mValues.begin(), mValues.end(), [](const Ptr<AnimationValueInterfaceBase>& entry) {
        return entry.Get() == nullptr || entry->IsEmpty();
    });
}

Vector<AnimationValueInterfaceBase*> Animation::CopyValuesFrom(const Animation& other, ValueCopier copier) {
    Vector<AnimationValueInterfaceBase*> placed;
    placed.reserve(static_cast<std::size_t>(other.mValues.GetSize()));
    for (const Ptr<AnimationValueInterfaceBase>& entry : other.mValues) {
        AnimationValueInterfaceBase* value = entry.Get();
        AnimationValueInterfaceBase* listed = nullptr;
        if (value != nullptr) {
            const bool owned = IsOwned(value);
            listed = owned ? copier(*value) : value;
            if (listed != nullptr && !AddValue(listed)) {
                if (owned)
                    DeleteValue(listed);
                listed = nullptr;
            }
            if (listed == nullptr) {
                ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kAnimation,
                           "Animation: a copy leaves out a value of type %s\n",
                           value->GetMetaClassDescription()->GetTypeName().c_str());
            }
        }
        placed.push_back(listed);
    }
    return placed;
}

AnimationValueInterfaceBase* Animation::CopyValue(AnimationValueInterfaceBase& value) {
    return CopyAsMostDerived(value);
}

void Animation::DeleteValue(AnimationValueInterfaceBase* value) {
    // The deleting destructor frees the most-derived object's block (for keyed values not this
    // part) by its class's own operator delete.
    delete value;
}

void Animation::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Animation> b(description);
    b.Extension("anm");
    b.Member<&Animation::mVersion>("mVersion");
    b.Member<&Animation::mFlags>("mFlags");
    b.Member<&Animation::mName>("mName");
    b.Member<&Animation::mLength>("mLength");
    b.Member<&Animation::mAdditiveMask>("mAdditiveMask");
    b.Member<&Animation::mValues>("mValues", kMetaMemberNotSerialized);
    b.Operation<eMetaOpGetLength>(&MetaOperation_GetLength);
    b.Operation<eMetaOpObjectState>(&MetaOperation_ObjectState);
    b.Operation<eMetaOpPlay>(&MetaOperation_Play);
    b.Operation<eMetaOpSetObjectName>(&MetaOperation_SetObjectName);
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
    b.Operation<eMetaOpAddToCache>(&MetaOperation_AddToCache);
}

Animation* Animation::FromObject(void* object, MetaClassDescription* description) {
    MetaClassDescription* self = ::GetMetaClassDescription<Animation>();
    if (object == nullptr || description == nullptr || description == self)
        return static_cast<Animation*>(object);
    return static_cast<Animation*>(description->CastToBaseClass(object, self));
}

MetaOpResult Animation::MetaOperation_GetLength(void* object, MetaClassDescription* description, MetaMemberDescription*,
                                                void* userData) {
    Animation* animation = FromObject(object, description);
    if (animation == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    *static_cast<float*>(userData) = animation->mLength;
    return eMetaOp_Succeed;
}

MetaOpResult Animation::MetaOperation_SetObjectName(void* object, MetaClassDescription* description,
                                                    MetaMemberDescription*, void* userData) {
    Animation* animation = FromObject(object, description);
    if (animation == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    animation->mName = Symbol(*static_cast<const String*>(userData));
    return eMetaOp_Succeed;
}

MetaOpResult Animation::MetaOperation_AddToCache(void* object, MetaClassDescription* description,
                                                 MetaMemberDescription*, void* userData) {
    Animation* animation = FromObject(object, description);
    if (animation == nullptr)
        return eMetaOp_Fail;
    animation->mpCacheRecord = static_cast<HandleObjectInfo*>(userData);
    return eMetaOp_Succeed;
}

MetaOpResult Animation::MetaOperation_ObjectState(void* object, MetaClassDescription* description,
                                                  MetaMemberDescription* member, void* userData) {
    Animation* animation = FromObject(object, description);
    if (animation == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    Meta::MetaOperation_ObjectState(animation, ::GetMetaClassDescription<Animation>(), member, userData);
    for (Ptr<AnimationValueInterfaceBase>& entry : animation->mValues) {
        AnimationValueInterfaceBase* value = entry.Get();
        if (value != nullptr)
            Meta::MetaOperation_ObjectState(value->GetThis(), value->GetMetaClassDescription(), nullptr, userData);
    }
    return eMetaOp_Succeed;
}

MetaOpResult Animation::MetaOperation_Play(void* object, MetaClassDescription* description, MetaMemberDescription*,
                                           void* userData) {
    Animation* animation = FromObject(object, description);
    const auto* request = static_cast<const AnimationPlayRequest*>(userData);
    if (animation == nullptr || request == nullptr || request->mpController == nullptr ||
        request->mpAddAnimatedValue == nullptr)
        return eMetaOp_Fail;
    PlaybackController* controller = request->mpController;

    Vector<Animation*> animations;
    if (controller->TestFlags(PlaybackFlags::kPlayWithoutAnimationManager) || request->mpCollectAnimations == nullptr) {
        if (controller->TestFlags(PlaybackFlags::kPlayWithoutAnimationManager) && animation->mpCacheRecord != nullptr)
            controller->AddLockedResource(animation->mpCacheRecord);
        animations.push_back(animation);
    } else {
        request->mpCollectAnimations(request->mpAgent, animation, animations);
    }
    // A set ordered by pointer.
    std::sort(animations.begin(), animations.end(), std::less<Animation*>());
    animations.erase(std::unique(animations.begin(), animations.end()), animations.end());

    float start = FLT_MAX;
    float end = -FLT_MAX;
    for (std::int32_t i = 0; i < request->mBlockCount; ++i) {
        start = std::min(start, request->mpBlocks[i].mStartTime);
        end = std::max(end, request->mpBlocks[i].mEndTime);
    }
    if (end < start) {
        start = -FLT_MAX;
        end = FLT_MAX;
    }

    const bool skipConstant = controller->TestFlags(PlaybackFlags::kSkipConstantValues);
    const bool skipMover = (request->mResourceFlags & AnimationPlayRequest::kSkipMoverValues) != 0;
    for (Animation* played : animations) {
        if (played == nullptr)
            continue;
        for (Ptr<AnimationValueInterfaceBase>& entry : played->mValues) {
            AnimationValueInterfaceBase* value = entry.Get();
            if (value == nullptr || (skipConstant && value->IsConstant()) ||
                (skipMover && value->GetTargetKind() == kMoverTargetKind))
                continue;
            request->mpAddAnimatedValue(request->mpInstance, value, controller, start, end);
        }
    }
    return eMetaOp_Succeed;
}

MetaOpResult Animation::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData) {
    Animation* animation = FromObject(object, description);
    auto* stream = static_cast<MetaStream*>(userData);
    if (animation == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    if (stream->IsWrite())
        animation->mVersion = kCurrentVersion;
    const bool failedBefore = stream->HasFailed();
    const bool walked = Meta::MetaOperation_Serialize(animation, ::GetMetaClassDescription<Animation>(), member,
                                                      stream) != eMetaOp_Fail;
    stream->BeginBlock();
    std::uint32_t count = static_cast<std::uint32_t>(animation->mValues.GetSize());
    const bool counted = stream->Serialize(count);
    if (stream->IsRead() && walked && counted && !stream->HasFailed()) {
        Loader loader(*animation, *stream);
        const bool loaded = loader.Load(count);
        stream->EndBlock();
        // A value that read past the block has failed the stream by now.
        if (!loaded || stream->HasFailed())
            loader.Undo();
    } else {
        stream->EndBlock();
    }
    if (animation->mName.IsEmpty())
        animation->mName = Symbol(FileNamePart(stream->GetFileName()));
    // A file cut short or damaged here is no animation, though its name and length may be set.
    const bool failedHere = !failedBefore && stream->HasFailed();
    return walked && counted && !failedHere ? eMetaOp_Succeed : eMetaOp_Fail;
}
