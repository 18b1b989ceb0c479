#include "animation/IdleManager.h"

#include "containers/DCArray.h"

namespace {

IdleManager* gpInstance = nullptr;

} // namespace

IdleManager::~IdleManager() {
    Clear();
}

IdleManager* IdleManager::Get() {
    return gpInstance;
}

IdleManager* IdleManager::CreateInstance() {
    if (gpInstance == nullptr)
        gpInstance = new IdleManager();
    return gpInstance;
}

void IdleManager::DestroyInstance() {
    delete gpInstance;
    gpInstance = nullptr;
}

IdleGroup* IdleManager::FindGroup(const Symbol& name) const {
    const auto found = mGroups.find(name);
    return found != mGroups.end() ? found->second.Get() : nullptr;
}

IdleGroup* IdleManager::AddGroup(const Symbol& name) {
    if (mGroups.find(name) != mGroups.end())
        return nullptr;
    IdleGroup* group = new IdleGroup();
    if (group != nullptr)
        mGroups[name] = group;
    return group;
}

IdleGroup* IdleManager::GetGroup(const Symbol& name, bool create) {
    IdleGroup* group = FindGroup(name);
    if (group == nullptr && create)
        group = AddGroup(name);
    return group;
}

bool IdleManager::RemoveGroup(const Symbol& name) {
    if (mGroups.find(name) == mGroups.end())
        return false;
    DCArray<Symbol> names;
    names.AppendElement(name);
    RemoveGroups(names);
    return true;
}

void IdleManager::Clear() {
    DCArray<Symbol> names;
    for (const auto& [name, group] : mGroups)
        names.AppendElement(name);
    RemoveGroups(names);
    // Names the working array had no room for.
    while (!mGroups.empty()) {
        delete mGroups.begin()->second.Get();
        mGroups.erase(mGroups.begin());
    }
}

void IdleManager::PeriodicCall() {
    DCArray<Symbol> idle;
    for (const auto& [name, group] : mGroups) {
        if (!group || group->GetActiveCount() == 0)
            idle.AppendElement(name);
    }
    RemoveGroups(idle);
}

void IdleManager::RemoveGroups(const DCArray<Symbol>& names) {
    for (int i = 0; i < names.GetSize(); ++i) {
        auto found = mGroups.find(names[i]);
        if (found == mGroups.end())
            continue;
        // Deleting a group deletes its idle instances, whose controllers may reach back here.
        IdleGroup* group = found->second.Get();
        found->second = nullptr;
        delete group;
        found = mGroups.find(names[i]);
        if (found != mGroups.end())
            mGroups.erase(found);
    }
}
