#include "language/LocalizationRegistry.h"

#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

#include <array>
#include <vector>

int LocalizationRegistry::GetFlagIndex(const String& name) const {
    const int* index = mFlagIndexMap.Find(name);
    return index != nullptr ? *index : -1;
}

const String& LocalizationRegistry::GetFlagName(int index) const {
    const String* name = mFlagIndexMapReverse.Find(index);
    return name != nullptr ? *name : String::EmptyString();
}

int LocalizationRegistry::AddFlag(const String& name) {
    // A second index for one name would leave the reverse map naming it twice.
    if (const int known = GetFlagIndex(name); known >= 0)
        return known;
    std::array<bool, kMaxLocalizations> used{};
    for (const auto& [known, index] : mFlagIndexMap) {
        if (index >= 0 && index < kMaxLocalizations)
            used[static_cast<std::size_t>(index)] = true;
    }
    for (const auto& [index, known] : mFlagIndexMapReverse) {
        if (index >= 0 && index < kMaxLocalizations)
            used[static_cast<std::size_t>(index)] = true;
    }
    for (int index = 0; index < kMaxLocalizations; ++index) {
        if (used[static_cast<std::size_t>(index)])
            continue;
        mFlagIndexMap[name] = index;
        mFlagIndexMapReverse[index] = name;
        return index;
    }
    return -1;
}

bool LocalizationRegistry::AddFlags(const Set<String>& names, bool* added) {
    bool all = true;
    for (const String& name : names) {
        if (HasFlag(name))
            continue;
        if (AddFlag(name) < 0) {
            all = false;
            continue;
        }
        if (added != nullptr)
            *added = true;
    }
    return all;
}

void LocalizationRegistry::Clear() {
    mFlagIndexMap.clear();
    mFlagIndexMapReverse.clear();
}

void LocalizationRegistry::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<LocalizationRegistry> b(description);
    b.Member<&LocalizationRegistry::mFlagIndexMap>("mFlagIndexMap");
    b.Member<&LocalizationRegistry::mFlagIndexMapReverse>("mFlagIndexMapReverse");
    b.Operation<eMetaOpSerialize>(&LocalizationRegistry::MetaOperation_Serialize);
}

MetaOpResult LocalizationRegistry::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                           MetaMemberDescription* member, void* userData) {
    const MetaOpResult result = Meta::MetaOperation_Serialize(object, description, member, userData);
    auto* registry = static_cast<LocalizationRegistry*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (registry == nullptr || stream == nullptr || !stream->IsRead())
        return result;
    // A flag index past the last bit of a LocalizeInfo would shift into nothing (or other flags).
    std::vector<String> badNames;
    for (const auto& [name, index] : registry->mFlagIndexMap) {
        if (index < 0 || index >= kMaxLocalizations)
            badNames.push_back(name);
    }
    for (const String& name : badNames) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Warning, dropping localization \"%s\" with the flag index %d (0 to %d allowed)\n", name.c_str(),
                   *registry->mFlagIndexMap.Find(name), kMaxLocalizations - 1);
        registry->mFlagIndexMap.erase(name);
    }
    std::vector<int> badIndices;
    for (const auto& [index, name] : registry->mFlagIndexMapReverse) {
        if (index < 0 || index >= kMaxLocalizations)
            badIndices.push_back(index);
    }
    for (int index : badIndices) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Warning, dropping localization \"%s\" with the flag index %d (0 to %d allowed)\n",
                   registry->mFlagIndexMapReverse.Find(index)->c_str(), index, kMaxLocalizations - 1);
        registry->mFlagIndexMapReverse.erase(index);
    }
    return result;
}
