#include "language/LocalizationRegistry.h"

#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

#include <vector>

int LocalizationRegistry::IndexOf(const String& name) const {
    const int* index = mFlagIndexMap.Find(name);
    return index != nullptr ? *index : -1;
}

int LocalizationRegistry::Register(const String& name) {
    if (const int known = IndexOf(name); known >= 0)
        return known;
    for (int index = 0; index < kMaxLocalizations; ++index) {
        if (mFlagIndexMapReverse.Find(index) != nullptr)
            continue;
        mFlagIndexMap[name] = index;
        mFlagIndexMapReverse[index] = name;
        return index;
    }
    return -1;
}

String LocalizationRegistry::GetName(int index) const {
    const String* name = mFlagIndexMapReverse.Find(index);
    return name != nullptr ? *name : String();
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
