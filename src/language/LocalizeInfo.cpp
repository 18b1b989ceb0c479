#include "language/LocalizeInfo.h"

#include "app/GameEngine.h"
#include "containers/Map.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "language/LanguageDB.h"
#include "language/LanguageNames.h"
#include "language/LocalizationRegistry.h"
#include "meta/MetaClassBuilder.h"

#include <bit>

namespace {

constexpr std::uint32_t FlagBit(int index) {
    return std::uint32_t{1} << (8 + index);
}

} // namespace

void LocalizeInfo::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<LocalizeInfo> b(description);
    b.Member<&LocalizeInfo::mFlags>("mFlags");
}

bool LocalizeInfo::TestFlag(int index) const {
    return index >= 0 && index <= kMaxFlagIndex && (mFlags.mFlags & FlagBit(index)) != 0;
}

void LocalizeInfo::SetFlag(int index, bool set) {
    if (index < 0 || index > kMaxFlagIndex)
        return;
    if (set)
        mFlags.mFlags |= FlagBit(index);
    else
        mFlags.mFlags &= ~FlagBit(index);
}

int LocalizeInfo::CountFlags() const {
    return std::popcount(mFlags.mFlags & ~0xFFu);
}

int LocalizeInfo::MatchScore(const LocalizeInfo& other) const {
    if (GetLanguage() != other.GetLanguage())
        return 0;
    const std::uint32_t mine = mFlags.mFlags & ~0xFFu;
    if ((mine & ~other.mFlags.mFlags) != 0)
        return 0;
    return 1 + CountFlags();
}

bool LocalizeInfo::AddName(LocalizationRegistry& registry, const String& name, bool registerMissing) {
    if (const int language = LanguageNameToNumber(name); language != 0) {
        SetLanguage(static_cast<std::uint8_t>(language));
        return true;
    }
    int index = registry.GetFlagIndex(name);
    if (index < 0 && registerMissing)
        index = registry.AddFlag(name);
    if (index < 0 || index > kMaxFlagIndex)
        return false;
    SetFlag(index, true);
    return true;
}

bool LocalizeInfo::FromNames(LocalizationRegistry& registry, const DCArray<String>& names, LocalizeInfo& out,
                             bool registerMissing) {
    bool all = true;
    for (const String& name : names)
        all &= out.AddName(registry, name, registerMissing);
    return all;
}

bool LocalizeInfo::AreNamesKnown(LocalizationRegistry& registry, const DCArray<String>& names) {
    LocalizeInfo scratch;
    return FromNames(registry, names, scratch, false);
}

void LocalizeInfo::SetFromPreferences(LocalizationRegistry& registry) {
    Clear();
    SetLanguage(static_cast<std::uint8_t>(LanguageNameToNumber(GetGameLanguage())));
    Map<String, bool> languages;
    Map<String, bool> others;
    GameEngine::CollectLocalizations(languages, others);
    for (const auto& [folder, enabled] : others) {
        if (!enabled)
            continue;
        String name = folder;
        name.ToLower();
        int index = registry.GetFlagIndex(name);
        if (index < 0)
            index = registry.AddFlag(name);
        if (index < 0) {
            ConsoleLog(ConsoleLevel::kMessage, nullptr,
                       "Warning, unable to find registration for localization \"%s\" in the given localization "
                       "registry\n",
                       name.c_str());
            continue;
        }
        SetFlag(index, true);
    }
}

void LocalizeInfo::ToNames(const LocalizationRegistry& registry, DCArray<String>& names) const {
    names.AppendElement(LanguageNumberToName(GetLanguage()));
    for (int index = 0; index <= kMaxFlagIndex; ++index) {
        if (TestFlag(index))
            names.AppendElement(registry.GetFlagName(index));
    }
}

void LocalizeInfo::ToString(const LocalizationRegistry& registry, String& text, char separator) const {
    DCArray<String> names;
    ToNames(registry, names);
    for (int i = 0; i < names.GetSize(); ++i) {
        if (i > 0) {
            text += separator;
            text += ' ';
        }
        text += names[i];
    }
}

bool LocalizeInfo::SetFromString(const LocalizationRegistry& registry, const String& text, char separator) {
    const std::uint32_t before = mFlags.mFlags;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == String::npos)
            end = text.size();
        String piece = text.substr(start, end - start);
        piece.Trim();
        piece.ToLower();
        start = end + 1;
        if (piece.empty())
            continue;
        if (const int language = LanguageNameToNumber(piece); language != 0) {
            SetLanguage(static_cast<std::uint8_t>(language));
            continue;
        }
        const int index = registry.GetFlagIndex(piece);
        if (index < 0 || index > kMaxFlagIndex) {
            mFlags.mFlags = before;
            return false;
        }
        SetFlag(index, true);
    }
    return true;
}

bool LocalizeInfo::Remap(const LocalizationRegistry& from, LocalizationRegistry& to, bool registerMissing) {
    LocalizeInfo remapped;
    remapped.SetLanguage(static_cast<std::uint8_t>(GetLanguage()));
    bool all = true;
    for (int index = 0; index <= kMaxFlagIndex; ++index) {
        if (!TestFlag(index))
            continue;
        const String name = from.GetFlagName(index);
        int target = name.empty() ? -1 : to.GetFlagIndex(name);
        if (target < 0 && registerMissing && !name.empty())
            target = to.AddFlag(name);
        if (target < 0 || target > kMaxFlagIndex) {
            all = false;
            continue;
        }
        remapped.SetFlag(target, true);
    }
    *this = remapped;
    return all;
}

void LocalizeInfo::DebugPrint() const {
    String indices;
    for (int index = 0; index <= kMaxFlagIndex; ++index) {
        if (!TestFlag(index))
            continue;
        if (!indices.empty())
            indices += ", ";
        indices += String(index);
    }
    ConsoleLog(ConsoleLevel::kMessage, nullptr,
               "LocalizeInfo debug output\n------------------------\nLanguage: %s\nActive localization "
               "indices:\n%s\n\n",
               LanguageNumberToName(GetLanguage()).c_str(), indices.c_str());
}
