// The "prop" file form of property sets and their linking to parents after loads.
#include "core/ByteOrder.h"
#include "core/Console.h"
#include "core/TlsPtr.h"
#include "meta/DebugString.h"
#include "meta/IntrinsicSerialize.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "propertyset/PropertySet.h"
#include "resources/HandleObjectInfo.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

// The sets whose linking to their parents waits until the outermost property-set load ends,
// and how deep such loads are nested. One per thread (sets load on the main thread).
class PropertySet::PostLoadQueue {
public:
    static PostLoadQueue* Get() {
        static TlsPtr<PostLoadQueue> sSlot;
        return sSlot.Get();
    }

    // Links every queued set in queue order, including those queued meanwhile, and drops the
    // locks that kept them loaded.
    void Process() {
        for (std::size_t i = 0; i < mSets.size(); ++i) {
            PropertySet* set = mSets[i];
            if (set == nullptr)
                continue; // destroyed while waiting
            mSets[i] = nullptr;
            set->RegisterWithParents();
            if (set->mPropertyFlags.Test(kFlagPostLoadLocked) && set->mpObjectInfo != nullptr)
                set->mpObjectInfo->ModifyLockCount(-1);
            set->mPropertyFlags.Clear(kFlagPostLoadQueued | kFlagPostLoadLocked);
        }
        mSets.clear();
    }

    int mLoadDepth = 0;
    std::vector<PropertySet*, StdAllocator<PropertySet*>> mSets;
};

namespace {

// Reads of sets nested inside sets (values, the thrown-away set of kFlagReadExtraSet) on this thread;
// a file could nest them without end.
thread_local int tNestedReads = 0;
constexpr int kMaxNestedReads = 64;

// Smallest stored group and key, to check counts from a file against the bytes left: a Symbol
// is at least its 8-byte hash, a name at least its 4-byte length.
constexpr std::uint32_t kMinSymbolBytes = 8;
constexpr std::uint32_t kMinNameBytes = 4;
constexpr std::uint32_t kCountBytes = 4;

bool SerializeSymbol(MetaStream& stream, Symbol& symbol) {
    return Meta::PerformSerialize(&symbol, GetMetaClassDescription<Symbol>(), nullptr, stream) != eMetaOp_Fail;
}

// What Meta::PerformSerialize calls for objects of the type.
MetaOperation SerializeOperationOf(MetaClassDescription* type) {
    const MetaOperation serialize = type->FindOperation(eMetaOpSerialize);
    return serialize != nullptr ? serialize : &Meta::MetaOperation_Serialize;
}

// A type named in a file of version 0: renamed types are upgraded before the name is hashed.
MetaClassDescription* FindTypeByName(const String& stored) {
    String name = stored;
    MetaClassDescription::NormalizeTypeName(name);
    return MetaClassDescription::FindBySymbol(Symbol(MetaClassDescription::UpgradeTypeName(name)));
}

MetaOpResult SetObjectNameAccepted(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

void* NewSet() {
    return new PropertySet();
}

void DeleteSet(void* object) {
    delete static_cast<PropertySet*>(object);
}

constexpr MetaTypedEntries kSetEntries{
    &NewSet,
    &DeleteSet,
    &MetaClassDescription_Typed<PropertySet>::Construct,
    &MetaClassDescription_Typed<PropertySet>::CopyConstruct,
    &MetaClassDescription_Typed<PropertySet>::Destroy,
    nullptr,
};

constexpr std::size_t kMaxPlainNumberBytes = 8;

// The number types whose serialise reads nothing but the value's own bytes, so a copy of the
// value serialises as the value does.
class PlainNumberTypes {
public:
    PlainNumberTypes()
        : mTypes{GetMetaClassDescription<bool>(),           GetMetaClassDescription<char>(),
                 GetMetaClassDescription<unsigned char>(),  GetMetaClassDescription<short>(),
                 GetMetaClassDescription<unsigned short>(), GetMetaClassDescription<int>(),
                 GetMetaClassDescription<unsigned int>(),   GetMetaClassDescription<long32>(),
                 GetMetaClassDescription<ulong32>(),        GetMetaClassDescription<std::uint64_t>(),
                 GetMetaClassDescription<float>(),          GetMetaClassDescription<double>()} {}
    bool Holds(const MetaClassDescription* type) const {
        return type != nullptr && type->mClassSize <= kMaxPlainNumberBytes &&
               std::find(std::begin(mTypes), std::end(mTypes), type) != std::end(mTypes);
    }
    // Whether serialise is the engine's own operation of the number type, which stores the
    // value's little-endian bytes at its width (a bool as the character '1' or '0').
    bool IsEnginesOwn(const MetaClassDescription* type, MetaOperation serialize) const {
        const auto* at = std::find(std::begin(mTypes), std::end(mTypes), type);
        return at != std::end(mTypes) && kOwnSerialize[at - std::begin(mTypes)] == serialize;
    }

private:
    MetaClassDescription* mTypes[12];
    static constexpr MetaOperation kOwnSerialize[12] = {
        &Intrinsic::MetaOperation_Serialize<bool>,           &Intrinsic::MetaOperation_Serialize<char>,
        &Intrinsic::MetaOperation_Serialize<unsigned char>,  &Intrinsic::MetaOperation_Serialize<short>,
        &Intrinsic::MetaOperation_Serialize<unsigned short>, &Intrinsic::MetaOperation_Serialize<int>,
        &Intrinsic::MetaOperation_Serialize<unsigned int>,   &Intrinsic::MetaOperation_Serialize<long32>,
        &Intrinsic::MetaOperation_Serialize<ulong32>,        &Intrinsic::MetaOperation_Serialize<std::uint64_t>,
        &Intrinsic::MetaOperation_Serialize<float>,          &Intrinsic::MetaOperation_Serialize<double>};
};

// What a write reads from each key: its type and name and, for a plain number, the value.
struct KeyWriteRecord {
    MetaClassDescription* mpType;
    Symbol mKey;
    PropertySet::KeyInfo* mpInfo;
    alignas(8) unsigned char mNumber[kMaxPlainNumberBytes];
};

// The room a write of the keys works in, kept by each thread for its next write: a large set's
// lists would otherwise be grown afresh, page by page, every time it is saved.
struct KeyWriteScratch {
    std::vector<KeyWriteRecord, StdAllocator<KeyWriteRecord>> mRecords;
    PropertySet::KeyMap::ReadWalkEntries mEntries;
    // Records in key order with their groups, then the records of each group in key order.
    std::vector<std::uint32_t, StdAllocator<std::uint32_t>> mInKeyOrder;
    std::vector<std::uint32_t, StdAllocator<std::uint32_t>> mGroupOf;
    std::vector<std::uint32_t, StdAllocator<std::uint32_t>> mByGroup;

    // The thread's kept room, or new room while a write of a set inside a value holds it.
    static std::unique_ptr<KeyWriteScratch> Take() {
        std::unique_ptr<KeyWriteScratch> kept = std::move(Kept());
        return kept != nullptr ? std::move(kept) : std::make_unique<KeyWriteScratch>();
    }
    static void GiveBack(std::unique_ptr<KeyWriteScratch> scratch) {
        if (Kept() == nullptr)
            Kept() = std::move(scratch);
    }

private:
    static std::unique_ptr<KeyWriteScratch>& Kept() {
        thread_local std::unique_ptr<KeyWriteScratch> tKept;
        return tKept;
    }
};

// A group of plain numbers with the engine's own symbol, text and number operations: each key
// as those operations store it (hash, empty text's length, the value's bytes), gathered so that
// many keys go to the stream in one write. The host is little-endian. True when the stream took
// every byte.
bool WriteNumberKeys(MetaStream& stream, const KeyWriteRecord* records, const std::uint32_t* keys, std::uint32_t count,
                     const MetaClassDescription* type) {
    const std::uint32_t width = type->mClassSize;
    const bool isBool = type == GetMetaClassDescription<bool>();
    constexpr std::uint32_t kKeyBytes = 12;
    std::uint8_t buffer[4096];
    std::uint32_t fill = 0;
    bool ok = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (fill + kKeyBytes + kMaxPlainNumberBytes > sizeof buffer) {
            ok &= stream.WriteData(buffer, fill) == fill;
            fill = 0;
        }
        const KeyWriteRecord& record = records[keys[i]];
        StoreLE64(buffer + fill, record.mKey.GetCRC());
        StoreLE32(buffer + fill + 8, 0);
        fill += kKeyBytes;
        if (isBool)
            buffer[fill] = record.mNumber[0] != 0 ? '1' : '0';
        else
            std::memcpy(buffer + fill, record.mNumber, width);
        fill += width;
    }
    if (fill > 0)
        ok &= stream.WriteData(buffer, fill) == fill;
    return ok;
}

} // namespace

void PropertySet::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<PropertySet> b(description);
    b.Extension("prop");
    b.TypedEntries(&kSetEntries);
    b.Member<&PropertySet::mPropVersion>("mPropVersion");
    b.Member<&PropertySet::mPropertyFlags>("mPropertyFlags");
    b.Member<&PropertySet::mParentList>("mParentList");
    // The keys are stored by the set's own serialise.
    b.Member<&PropertySet::mKeyMap>("mKeyMap", kMetaMemberNotSerialized);
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
    b.Operation<eMetaOpSetObjectName>(&SetObjectNameAccepted);
    b.Operation<eMetaOpAddToCache>(&MetaOperation_AddToCache);
    b.Operation<eMetaOpLoad>(&MetaOperation_Load);
}

PropertySet::PostLoadBatch::PostLoadBatch() {
    if (PostLoadQueue* queue = PostLoadQueue::Get())
        ++queue->mLoadDepth;
}

PropertySet::PostLoadBatch::~PostLoadBatch() {
    PostLoadQueue* queue = PostLoadQueue::Get();
    if (queue == nullptr || queue->mLoadDepth <= 0)
        return;
    if (queue->mLoadDepth == 1)
        queue->Process();
    --queue->mLoadDepth;
}

int PropertySet::GetPostLoadDepth() {
    PostLoadQueue* queue = PostLoadQueue::Get();
    return queue != nullptr ? queue->mLoadDepth : 0;
}

int PropertySet::GetPostLoadQueueLength() {
    PostLoadQueue* queue = PostLoadQueue::Get();
    if (queue == nullptr)
        return 0;
    return static_cast<int>(
        std::count_if(queue->mSets.begin(), queue->mSets.end(), [](PropertySet* set) { return set != nullptr; }));
}

void PropertySet::RemoveFromPostLoadQueue() {
    if (!mPropertyFlags.Test(kFlagPostLoadQueued))
        return;
    mPropertyFlags.Clear(kFlagPostLoadQueued);
    if (PostLoadQueue* queue = PostLoadQueue::Get())
        std::replace(queue->mSets.begin(), queue->mSets.end(), this, static_cast<PropertySet*>(nullptr));
}

MetaOpResult PropertySet::SerializeKeys(MetaStream& stream) {
    bool ok = true;
    // Groups in type-hash order, so the same set always gives the same file; keys within a group
    // in the map's order. One walk of the keys sorts them into their groups. A key without a
    // value has no type to be grouped under and is not written.
    // The key and type are read from each record once, while the tree is walked breadth first
    // with the records ahead fetched early: a large set's records lie across the pool in no
    // particular order, and a walk in key order would wait on every one of them in turn.
    // A plain number's value is copied too, so writing it touches no record again.
    struct TypeGroup {
        MetaClassDescription* mpType;
        bool mbNumbers;
        std::uint32_t mCount;
        std::uint32_t mStart; // in mByGroup
        std::uint32_t mId;    // the group's place before the groups are sorted
    };
    const PlainNumberTypes numbers;
    MetaClassDescription* lastType = nullptr;
    bool lastIsNumber = false;
    std::vector<TypeGroup, StdAllocator<TypeGroup>> groups;
    std::uint32_t current = 0; // keys of one type often follow each other
    std::unique_ptr<KeyWriteScratch> scratch = KeyWriteScratch::Take();
    std::vector<KeyWriteRecord, StdAllocator<KeyWriteRecord>>& records = scratch->mRecords;
    scratch->mInKeyOrder.clear();
    scratch->mGroupOf.clear();
    mKeyMap.ForEachAscendingRead(
        records, scratch->mEntries,
        [&numbers, &lastType, &lastIsNumber](KeyInfo& info) {
            KeyWriteRecord record{info.mValue.GetType(), info.mKeyName, &info, {}};
            if (record.mpType != lastType) {
                lastType = record.mpType;
                lastIsNumber = numbers.Holds(record.mpType);
            }
            if (lastIsNumber)
                std::memcpy(record.mNumber, info.GetValuePtr(), record.mpType->mClassSize);
            return record;
        },
        [&groups, &current, &numbers, &records, &scratch](KeyInfo&, const KeyWriteRecord& record) {
            MetaClassDescription* type = record.mpType;
            if (type == nullptr)
                return;
            if (current >= groups.size() || groups[current].mpType != type) {
                current = 0;
                while (current < groups.size() && groups[current].mpType != type)
                    ++current;
                if (current == groups.size())
                    groups.push_back({type, numbers.Holds(type), 0, 0, current});
            }
            ++groups[current].mCount;
            scratch->mInKeyOrder.push_back(static_cast<std::uint32_t>(&record - records.data()));
            scratch->mGroupOf.push_back(current);
        });
    // Each group's records in key order, one after the other.
    std::vector<std::uint32_t, StdAllocator<std::uint32_t>> groupEnd(groups.size());
    std::uint32_t start = 0;
    for (TypeGroup& group : groups) {
        group.mStart = start;
        start += group.mCount;
        groupEnd[group.mId] = group.mStart;
    }
    scratch->mByGroup.resize(start);
    for (std::size_t i = 0; i < scratch->mInKeyOrder.size(); ++i)
        scratch->mByGroup[groupEnd[scratch->mGroupOf[i]]++] = scratch->mInKeyOrder[i];
    std::sort(groups.begin(), groups.end(),
              [](const TypeGroup& a, const TypeGroup& b) { return a.mpType->mHash < b.mpType->mHash; });

    std::uint32_t groupCount = static_cast<std::uint32_t>(groups.size());
    stream.Serialize(groupCount);
    // The operations are found once, not per key; each key is then stored as
    // Meta::PerformSerialize would store it.
    MetaClassDescription* symbolType = GetMetaClassDescription<Symbol>();
    const MetaOperation serializeSymbol = SerializeOperationOf(symbolType);
    // With the engine's own symbol and text operations a key is its hash and an empty text's
    // length: written in one piece, as those operations would write it.
    const bool plainKeys = serializeSymbol == &Intrinsic::MetaOperation_Serialize<Symbol> &&
                           SerializeOperationOf(GetMetaClassDescription<DebugString>()) ==
                               &Intrinsic::MetaOperation_Serialize<DebugString>;
    SerializedVersionInfo* symbolInfo = plainKeys ? symbolType->GetVersionInfo() : nullptr;
    // Only the values are read from the records now, which are known well ahead.
    constexpr std::size_t kFetchAhead = 16;
    for (TypeGroup& group : groups) {
        Symbol typeSymbol = group.mpType->GetTypeSymbol();
        ok &= SerializeSymbol(stream, typeSymbol);
        if (symbolInfo != nullptr)
            stream.AddClassEntry(*symbolInfo); // as each key's own serialise would add it
        std::uint32_t count = group.mCount;
        stream.Serialize(count);
        const MetaOperation serializeValue = SerializeOperationOf(group.mpType);
        const std::uint32_t* keys = scratch->mByGroup.data() + group.mStart;
        if (plainKeys && group.mbNumbers && std::endian::native == std::endian::little &&
            numbers.IsEnginesOwn(group.mpType, serializeValue)) {
            // Every key's bytes are known here: many keys go to the stream in one write.
            ok &= WriteNumberKeys(stream, records.data(), keys, group.mCount, group.mpType);
            continue;
        }
        for (std::size_t i = 0; i < group.mCount; ++i) {
            const KeyWriteRecord& record = records[keys[i]];
            if (i + kFetchAhead < group.mCount && !group.mbNumbers)
                __builtin_prefetch(records[keys[i + kFetchAhead]].mpInfo);
            if (plainKeys) {
                std::uint8_t bytes[12];
                StoreLE64(bytes, record.mKey.GetCRC());
                StoreLE32(bytes + 8, 0);
                ok &= stream.WriteData(bytes, sizeof bytes) == sizeof bytes;
            } else {
                Symbol key = record.mKey;
                ok &= serializeSymbol(&key, symbolType, nullptr, &stream) != eMetaOp_Fail;
            }
            void* value = group.mbNumbers ? const_cast<unsigned char*>(record.mNumber) : record.mpInfo->GetValuePtr();
            ok &= serializeValue(value, group.mpType, nullptr, &stream) != eMetaOp_Fail;
        }
    }
    KeyWriteScratch::GiveBack(std::move(scratch));
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

PropertySet::KeysRead PropertySet::ReadKeys(MetaStream& stream) {
    const bool symbols = mPropVersion >= 1;
    const std::uint32_t keyBytes = symbols ? kMinSymbolBytes : kMinNameBytes;
    const std::uint32_t groupBytes = keyBytes + kCountBytes;
    // The data cannot be followed any further: what was read stays, the stream fails.
    const auto abandon = [&stream](const char* format, auto... arguments) {
        stream.FailWithLine(nullptr, format, stream.GetFileName().c_str(), arguments...);
        return eKeysAbandoned;
    };

    std::uint32_t groups = 0;
    if (!stream.Serialize(groups))
        return eKeysAbandoned;
    if (groups > stream.GetBytesLeft() / groupBytes)
        return abandon("(\"%s\") A property set's %u key groups do not fit the bytes left.\n", groups);
    bool ok = true;
    for (std::uint32_t group = 0; group < groups; ++group) {
        MetaClassDescription* type = nullptr;
        std::uint64_t typeHash = 0;
        if (symbols) {
            Symbol typeSymbol;
            SerializeSymbol(stream, typeSymbol);
            typeHash = typeSymbol.GetCRC();
            type = MetaClassDescription::FindBySymbol(typeSymbol);
        } else {
            String name;
            stream.SerializeString(name);
            typeHash = Symbol(name).GetCRC();
            type = FindTypeByName(name);
        }
        if (stream.HasFailed())
            return eKeysAbandoned;
        if (type == nullptr || !PropertyValue::CanHold(type))
            return abandon("(\"%s\") No type a property can hold has the hash %016" PRIX64
                           " (key group %u); the rest of the set is skipped.\n",
                           typeHash, group);

        std::uint32_t count = 0;
        if (!stream.Serialize(count))
            return eKeysAbandoned;
        if (count > stream.GetBytesLeft() / keyBytes)
            return abandon("(\"%s\") A property set's %u keys of group %u do not fit the bytes left.\n", count, group);
        for (std::uint32_t k = 0; k < count; ++k) {
            Symbol key;
            if (symbols) {
                SerializeSymbol(stream, key);
            } else {
                String name;
                stream.SerializeString(name);
                key = Symbol(name);
            }
            if (stream.HasFailed())
                return eKeysAbandoned;
            KeyInfo* info = GetKeyInfo(key, true, false);
            if (info == nullptr || !info->SetValue(this, nullptr, type))
                return abandon("(\"%s\") No memory for the value of key %016" PRIX64 ".\n", key.GetCRC());
            ok &= Meta::PerformSerialize(info->GetValuePtr(), type, nullptr, stream) != eMetaOp_Fail;
            if (stream.HasFailed())
                return eKeysAbandoned;
        }
    }

    if (mPropertyFlags.Test(kFlagReadExtraSet)) {
        // A set stored after the keys that the engine reads and throws away.
        PropertySet* extra = new PropertySet();
        if (extra == nullptr)
            return abandon("(\"%s\") No memory for the set stored after the keys.\n");
        ok &= Meta::PerformSerialize(extra, GetMetaClassDescription<PropertySet>(), nullptr, stream) != eMetaOp_Fail;
        delete extra;
        if (stream.HasFailed())
            return eKeysAbandoned;
    }
    return ok ? eKeysRead : eKeysFailed;
}

MetaOpResult PropertySet::MetaOperation_Serialize(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                  void* userData) {
    auto* set = static_cast<PropertySet*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (set == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    if (set->mPropertyFlags.Test(kFlagNotSerializable)) {
        const Handle<PropertySet> handle = set->GetHandle();
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Cannot serialize \"%s\".\n", handle.GetObjectName().c_str());
        // Not handled, in both modes: a structure holding such a set (the runtime preferences)
        // still saves its other members.
        return eMetaOp_NotHandled;
    }
    const bool reading = stream->IsRead();
    if (reading && tNestedReads >= kMaxNestedReads) {
        stream->FailWithLine(nullptr, "(\"%s\") Property sets are nested more than %d deep.\n",
                             stream->GetFileName().c_str(), kMaxNestedReads);
        return eMetaOp_Fail;
    }
    struct NestedRead {
        explicit NestedRead(bool reading) : mbReading(reading) { tNestedReads += mbReading ? 1 : 0; }
        ~NestedRead() { tNestedReads -= mbReading ? 1 : 0; }
        bool mbReading;
    } nested(reading);

    // Written files always carry Symbols, which only versions from 1 on hold.
    if (reading)
        set->mPropVersion = 0;
    else if (set->mPropVersion < 1)
        set->mPropVersion = 1;
    // The queue flags are never stored. Nor is 0x400 written: the writer stores no set after the
    // keys, and a reader finding the flag would take whatever follows for one.
    constexpr std::uint32_t kQueueFlags = kFlagPostLoadQueued | kFlagPostLoadLocked;
    const std::uint32_t unwritten = reading ? kQueueFlags : kQueueFlags | kFlagReadExtraSet;
    const std::uint32_t keptFlags = set->mPropertyFlags.mFlags & unwritten;
    set->mPropertyFlags.Clear(unwritten);

    bool ok =
        Meta::MetaOperation_Serialize(set, GetMetaClassDescription<PropertySet>(), nullptr, stream) != eMetaOp_Fail;
    if (reading && stream->HasFailed()) {
        set->mPropertyFlags.mFlags = (set->mPropertyFlags.mFlags & ~unwritten) | keptFlags;
        return eMetaOp_Fail;
    }

    const std::uint32_t loaded = set->mPropertyFlags.mFlags & kFlagLoadedFromFile;
    if (reading) {
        set->mPropertyFlags.Clear(kFlagLoadedFromFile);
        // Only the engine marks a set it keeps in memory as never written. Taken from a file,
        // the mark would make the set save as nothing, and whatever holds it (a scene's agent)
        // would save a file that cannot be read back.
        set->mPropertyFlags.Clear(kFlagNotSerializable);
    }
    set->mPropertyFlags.mFlags = (set->mPropertyFlags.mFlags & ~unwritten) | keptFlags;

    stream->BeginBlock();
    if (reading) {
        const KeysRead keys = set->ReadKeys(*stream);
        if (keys == eKeysAbandoned) {
            // A stream that cannot be followed: the keys read so far stay, but the set is
            // neither linked nor marked loaded.
            stream->SkipToBlockEnd();
            stream->EndBlock();
            return eMetaOp_Fail;
        }
        ok &= keys == eKeysRead;
    } else {
        ok &= set->SerializeKeys(*stream) != eMetaOp_Fail;
    }
    stream->EndBlock();

    PostLoadQueue* queue = PostLoadQueue::Get();
    if (queue == nullptr || queue->mLoadDepth == 0) {
        set->RegisterWithParents();
    } else if (!set->mPropertyFlags.Test(kFlagPostLoadQueued)) {
        set->mPropertyFlags.Set(kFlagPostLoadQueued);
        queue->mSets.push_back(set);
    }
    if (reading)
        set->mPropertyFlags.mFlags = (set->mPropertyFlags.mFlags & ~kFlagLoadedFromFile) | loaded;
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

MetaOpResult PropertySet::MetaOperation_SetObjectName(void* object, MetaClassDescription* description,
                                                      MetaMemberDescription* member, void* userData) {
    return SetObjectNameAccepted(object, description, member, userData);
}

MetaOpResult PropertySet::MetaOperation_AddToCache(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                   void* userData) {
    auto* set = static_cast<PropertySet*>(object);
    auto* record = static_cast<HandleObjectInfo*>(userData);
    if (set == nullptr)
        return eMetaOp_Fail;
    set->AttachObjectInfo(record);
    // A set waiting to be linked must not be unloaded before it is.
    if (record != nullptr && set->mpObjectInfo == record && set->mPropertyFlags.Test(kFlagPostLoadQueued) &&
        !set->mPropertyFlags.Test(kFlagPostLoadLocked)) {
        set->mPropertyFlags.Set(kFlagPostLoadLocked);
        record->ModifyLockCount(1);
    }
    return eMetaOp_Succeed;
}

MetaOpResult PropertySet::MetaOperation_Load(void* object, MetaClassDescription* description,
                                             MetaMemberDescription* member, void* userData) {
    PostLoadQueue* queue = PostLoadQueue::Get();
    if (queue != nullptr)
        ++queue->mLoadDepth;
    Meta::MetaOperation_LoadDefault(object, description, member, userData);
    if (queue != nullptr) {
        if (queue->mLoadDepth == 1)
            queue->Process();
        --queue->mLoadDepth;
    }
    return eMetaOp_Succeed;
}
