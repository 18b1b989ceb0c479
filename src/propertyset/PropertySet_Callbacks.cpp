// Key callbacks and modification tracking of property sets.
#include "core/Console.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"
#include "meta/IntrinsicTypes.h"
#include "propertyset/PropertySet.h"
#include "propertyset/PropertySetWalk.h"

#include <cinttypes>
#include <cstdint>
#include <vector>

namespace {

LinkedList<PropertySet, 0>& ModifiedList() {
    static LinkedList<PropertySet, 0> sList;
    return sList;
}

std::uint64_t gUpdateSerial = 0;
// Callbacks that kept changing sets were reported; quiet until the list drains again.
bool gbUpdateLoopReported = false;

// Whether a callback taking wanted can be handed a value of type held. Enumeration wrappers
// and int share their stored form, and data files hold either.
bool ArgumentFits(MetaClassDescription* wanted, MetaClassDescription* held) {
    if (wanted == nullptr || held == nullptr || wanted == held)
        return true;
    MetaClassDescription* intType = GetMetaClassDescription<int>();
    const auto enumLike = [intType](MetaClassDescription* type) {
        return type == intType || (type->mFlags & kMetaClassEnumWrapper) != 0;
    };
    return enumLike(wanted) && enumLike(held) && wanted->mClassSize == held->mClassSize;
}

} // namespace

// Callback records ----------------------------------------------------------------------------------

void* PropertySet::KeyCallbacks::operator new(std::size_t) noexcept {
    return GetClassPool<KeyCallbacks, kPropertySetKeyCallbacksPool>().Alloc(sizeof(KeyCallbacks), "KeyCallbacks");
}

void PropertySet::KeyCallbacks::operator delete(void* memory) noexcept {
    if (memory != nullptr)
        GetClassPool<KeyCallbacks, kPropertySetKeyCallbacksPool>().Free(memory);
}

PropertySet::KeyCallbacks::~KeyCallbacks() {
    mCallbacks.DeleteAll();
    mRemoved.DeleteAll();
}

PropertySet::KeyCallbacks* PropertySet::FindKeyCallbacks(Symbol key) const {
    for (KeyCallbacks* record = mKeyCallbacks.GetHead(); record != nullptr; record = mKeyCallbacks.Next(record)) {
        if (record->mKey == key)
            return record;
    }
    return nullptr;
}

bool PropertySet::AddKeyCallback(Symbol key, FunctionBase* callback) {
    if (callback == nullptr)
        return false;
    KeyCallbacks* record = FindKeyCallbacks(key);
    if (record == nullptr) {
        record = new KeyCallbacks(key);
        if (record == nullptr) {
            delete callback;
            return false;
        }
        mKeyCallbacks.AddTail(record);
    }
    record->mCallbacks.AddTail(callback);
    return true;
}

void PropertySet::DeleteCallback(KeyCallbacks* record, FunctionBase* callback) {
    // A call running over this record goes on with the callback after the removed one.
    for (KeyCallbacks::Cursor* cursor = record->mpCursors; cursor != nullptr; cursor = cursor->mpOuter) {
        if (cursor->mpNext == callback)
            cursor->mpNext = LinkedList<FunctionBase, 0>::Next(callback);
    }
    record->mCallbacks.Remove(callback);
    // The callback may be the one running now.
    if (record->mCallDepth > 0)
        record->mRemoved.AddTail(callback);
    else
        delete callback;
}

void PropertySet::FreeRecord(KeyCallbacks* record) {
    if (record->mbDetached)
        return;
    mKeyCallbacks.Remove(record);
    if (record->mCallDepth > 0)
        record->mbDetached = true;
    else
        delete record;
}

void PropertySet::BeginRecordCall(KeyCallbacks* record) {
    ++record->mCallDepth;
}

void PropertySet::EndRecordCall(KeyCallbacks* record) {
    if (--record->mCallDepth > 0)
        return;
    record->mRemoved.DeleteAll();
    if (record->mbDetached)
        delete record;
    else if (record->mCallbacks.IsEmpty())
        FreeRecord(record);
}

void PropertySet::DeleteAllCallbacks() {
    while (KeyCallbacks* record = mKeyCallbacks.GetHead())
        FreeRecord(record);
}

bool PropertySet::RemoveKeyCallback(Symbol key, const FunctionBase& pattern) {
    bool removed = false;
    for (KeyCallbacks* record = mKeyCallbacks.GetHead(); record != nullptr;) {
        KeyCallbacks* next = mKeyCallbacks.Next(record);
        if (record->mKey == key) {
            for (FunctionBase* callback = record->mCallbacks.GetHead(); callback != nullptr;
                 callback = LinkedList<FunctionBase, 0>::Next(callback)) {
                if (pattern.Equals(*callback)) {
                    const bool patternItself = callback == &pattern;
                    DeleteCallback(record, callback);
                    removed = true;
                    if (record->mCallbacks.IsEmpty())
                        FreeRecord(record);
                    if (patternItself)
                        return true; // the pattern may be gone now
                    break;
                }
            }
        }
        record = next;
    }
    return removed;
}

void PropertySet::RemoveCallbacksForOwner(void* object) {
    for (KeyCallbacks* record = mKeyCallbacks.GetHead(); record != nullptr;) {
        KeyCallbacks* next = mKeyCallbacks.Next(record);
        for (FunctionBase* callback = record->mCallbacks.GetHead(); callback != nullptr;) {
            FunctionBase* nextCallback = LinkedList<FunctionBase, 0>::Next(callback);
            if (callback->GetObject() == object)
                DeleteCallback(record, callback);
            callback = nextCallback;
        }
        if (record->mCallbacks.IsEmpty())
            FreeRecord(record);
        record = next;
    }
}

bool PropertySet::HasKeyCallback(Symbol key, const FunctionBase* callback) {
    KeyCallbacks* record = FindKeyCallbacks(key);
    if (record == nullptr)
        return false;
    if (callback == nullptr)
        return true;
    for (FunctionBase* f = record->mCallbacks.GetHead(); f != nullptr; f = LinkedList<FunctionBase, 0>::Next(f)) {
        if (f == callback)
            return true;
    }
    return false;
}

// Calling ---------------------------------------------------------------------------------------

int PropertySet::CallRecord(KeyCallbacks* record, void* owner, bool clearPending) {
    int called = 0;
    const Symbol key = record->mKey;
    KeyCallbacks::Cursor cursor{record->mCallbacks.GetHead(), record->mpCursors};
    record->mpCursors = &cursor;
    BeginRecordCall(record);
    while (FunctionBase* callback = cursor.mpNext) {
        cursor.mpNext = LinkedList<FunctionBase, 0>::Next(callback);
        if (owner != nullptr && callback->GetObject() != owner)
            continue;
        // Looked up for every call: a callback may change or remove the key.
        KeyInfo* info = GetKeyInfo(key, false, true);
        if (info == nullptr)
            break; // no set provides the key: the record waits, pending
        MetaClassDescription* type = info->GetValueType();
        if (!ArgumentFits(callback->GetArgumentDescription(), type)) {
            ConsoleLog(ConsoleLevel::kNotice, nullptr,
                       "A callback of property key %016" PRIX64 " takes %s, but the key holds %s; it is not called.\n",
                       key.GetCRC(), callback->GetArgumentDescription()->GetTypeName().c_str(),
                       type->GetTypeName().c_str());
            continue;
        }
        callback->Call1(info->GetValuePtr(), type);
        ++called;
        if (clearPending)
            record->mFlags &= ~KeyCallbacks::kFlagPending;
    }
    record->mpCursors = cursor.mpOuter;
    EndRecordCall(record);
    return called;
}

// One sweep over the records, calling those that want() says; the number of callbacks called.
template <class Want, class Call> int PropertySet::Sweep(Want want, Call call) {
    int called = 0;
    for (KeyCallbacks* record = mKeyCallbacks.GetHead(); record != nullptr;) {
        if (!want(record)) {
            record = mKeyCallbacks.Next(record);
            continue;
        }
        BeginRecordCall(record);
        called += call(record);
        // A record taken out of the list during its call has lost its place: the sweep ends.
        KeyCallbacks* next = record->mbDetached ? nullptr : mKeyCallbacks.Next(record);
        EndRecordCall(record);
        record = next;
    }
    return called;
}

int PropertySet::CallAllCallbacks() {
    int sweeps = 0;
    while (sweeps < kMaxSweeps) {
        const bool first = sweeps == 0;
        ++sweeps;
        const int called = Sweep([first](KeyCallbacks* record) { return first || record->IsPending(); },
                                 [this](KeyCallbacks* record) { return CallRecord(record, nullptr, true); });
        if (called == 0)
            break;
    }
    return sweeps;
}

int PropertySet::CallCallbacksForOwner(void* object) {
    int sweeps = 0;
    while (sweeps < kMaxSweeps) {
        const bool first = sweeps == 0;
        ++sweeps;
        const int called =
            Sweep([first](KeyCallbacks* record) { return first || record->mChangeCount != record->mOwnerCallStamp; },
                  [this, object](KeyCallbacks* record) {
                      // Another owner's callback still needs the change that made the record pending.
                      bool onlyOwner = true;
                      for (FunctionBase* f = record->mCallbacks.GetHead(); f != nullptr;
                           f = LinkedList<FunctionBase, 0>::Next(f))
                          onlyOwner &= f->GetObject() == object;
                      const int count = CallRecord(record, object, onlyOwner);
                      // Changes the record's own callbacks made do not call them again.
                      record->mOwnerCallStamp = record->mChangeCount;
                      return count;
                  });
        if (called == 0)
            break;
    }
    return sweeps;
}

// Modification tracking ----------------------------------------------------------------------------

void PropertySet::MarkModified(std::uint32_t flags) {
    if ((mModifiedFlags & kModifiedInList) == 0) {
        ModifiedList().AddTail(this);
        mModifiedFlags |= kModifiedInList;
    }
    mModifiedFlags |= flags;
}

void PropertySet::LeaveModifiedList() {
    if ((mModifiedFlags & kModifiedInList) == 0)
        return;
    ModifiedList().Remove(this);
    mModifiedFlags &= ~kModifiedInList;
}

int PropertySet::GetModifiedSetCount() {
    return ModifiedList().GetCount();
}

void PropertySet::KeyChanged(PropertySet* source, Symbol key) {
    if (this == source && mChildren.empty()) {
        // A set's own key, with nobody below to tell: no walk to guard. An agent's animated
        // properties come here every frame.
        if (KeyCallbacks* record = FindKeyCallbacks(key)) {
            ++record->mChangeCount;
            if (!record->IsPending()) {
                record->mFlags |= KeyCallbacks::kFlagPending;
                MarkModified(kModifiedCallbacksPending);
            }
        }
        return;
    }
    Walk walk(this);
    KeyChanged(source, key, walk);
}

void PropertySet::KeyChanged(PropertySet* source, Symbol key, Walk& walk) {
    if (this != source && FindKeyHolder(key) != source)
        return; // the key comes to this set from elsewhere
    if (KeyCallbacks* record = FindKeyCallbacks(key)) {
        ++record->mChangeCount;
        if (record->IsPending())
            return; // the children were told with the first change
        record->mFlags |= KeyCallbacks::kFlagPending;
        MarkModified(kModifiedCallbacksPending);
    }
    // By index: a holder search may load sets, which may add children here.
    for (std::size_t i = 0; i < mChildren.size(); ++i) {
        PropertySet* child = mChildren[i];
        if (!walk.Enter(child))
            continue;
        child->KeyChanged(source, key, walk);
        walk.Leave();
    }
}

void PropertySet::InheritedKeyChanged(Symbol key) {
    // As a change of the set that provides the key now, so the children that inherit it
    // through this set are told as well.
    KeyChanged(FindKeyHolder(key), key);
}

void PropertySet::ProcessModifications(bool propagateToChildren) {
    Walk walk(this);
    ProcessModifications(propagateToChildren, walk);
}

void PropertySet::ProcessModifications(bool propagateToChildren, Walk& walk) {
    if ((mModifiedFlags & kModifiedKeysRemoved) != 0) {
        mModifiedFlags &= ~kModifiedKeysRemoved;
        std::vector<Symbol, StdAllocator<Symbol>> freed;
        for (auto it = mKeyMap.begin(); it != mKeyMap.end();) {
            KeyInfo& info = *it++;
            if (info.IsRemoved()) {
                freed.push_back(info.mKeyName);
                FreeKey(&info);
            }
        }
        // Callbacks now see the value inherited from a parent, if any.
        for (const Symbol& key : freed)
            InheritedKeyChanged(key);
    }

    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
        const int called = Sweep([](KeyCallbacks* record) { return record->IsPending(); },
                                 [this](KeyCallbacks* record) { return CallRecord(record, nullptr, true); });
        if (called == 0)
            break;
    }

    // Records still pending after the last sweep wait for a later pass. Keys the callbacks
    // removed must still be freed: the set stays listed for that.
    mModifiedFlags &= ~kModifiedKeyAdded;
    if ((mModifiedFlags & kModifiedKeysRemoved) == 0)
        LeaveModifiedList();

    if (!propagateToChildren)
        return;
    for (std::size_t i = 0; i < mChildren.size(); ++i) {
        PropertySet* child = mChildren[i];
        if (!walk.Enter(child))
            continue;
        child->mModifiedFlags |= mModifiedFlags & ~kModifiedInList;
        child->ProcessModifications(true, walk);
        walk.Leave();
    }
}

void PropertySet::UpdateModifiedSets() {
    const std::uint64_t serial = ++gUpdateSerial;
    LinkedList<PropertySet, 0>& list = ModifiedList();
    for (;;) {
        // The first set not yet passed over as often as one call allows.
        PropertySet* set = list.GetHead();
        while (set != nullptr && set->mUpdateSerial == serial && set->mUpdatePasses >= kMaxPassesPerUpdate)
            set = list.Next(set);
        if (set == nullptr)
            break;
        if (set->mUpdateSerial != serial) {
            set->mUpdateSerial = serial;
            set->mUpdatePasses = 0;
        }
        ++set->mUpdatePasses;
        set->ProcessModifications(false);
    }
    const int left = list.GetCount();
    if (left == 0) {
        gbUpdateLoopReported = false;
    } else if (!gbUpdateLoopReported) {
        gbUpdateLoopReported = true;
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "PropertySet::UpdateModifiedSets: key callbacks keep changing %d property set(s); they are left "
                   "for the next update.\n",
                   left);
    }
}
