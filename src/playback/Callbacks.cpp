#include "playback/Callbacks.h"

Callbacks::~Callbacks() {
    Clear();
}

bool Callbacks::Add(FunctionBase* callback) {
    if (callback == nullptr)
        return false;
    mEntries.AddTail(callback);
    return true;
}

FunctionBase* Callbacks::Find(const FunctionBase& pattern) const {
    for (FunctionBase* callback = mEntries.GetHead(); callback != nullptr; callback = Next(callback)) {
        if (callback->Equals(pattern))
            return callback;
    }
    return nullptr;
}

bool Callbacks::Remove(const FunctionBase& pattern) {
    FunctionBase* callback = Find(pattern);
    if (callback == nullptr)
        return false;
    Discard(callback);
    return true;
}

bool Callbacks::RemoveEntry(FunctionBase* callback) {
    for (FunctionBase* entry = mEntries.GetHead(); entry != nullptr; entry = Next(entry)) {
        if (entry == callback) {
            Discard(callback);
            return true;
        }
    }
    return false;
}

void Callbacks::Clear() {
    while (FunctionBase* callback = mEntries.GetHead())
        Discard(callback);
}

void Callbacks::Call(const void* value, MetaClassDescription* type) {
    mEntries.ForEach([&](FunctionBase* callback) { callback->Call1(value, type); });
}

void Callbacks::Discard(FunctionBase* callback) {
    mEntries.Remove(callback);
    if ((callback->mFlags & FunctionBase::kFlagKeep) != 0)
        return;
    // The callback may be the one running now.
    if (!mEntries.DeferDelete(callback))
        delete callback;
}
