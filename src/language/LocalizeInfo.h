#pragma once

#include "containers/DCArray.h"
#include "core/String.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

#include <cstdint>

class LocalizationRegistry;

// For which language and which extra localisations a line is written: the low byte is the
// language index (0: none), bit 8 + i the localisation with registry index i (24 at most).
struct LocalizeInfo {
    static constexpr int kMaxFlagIndex = 23;

    static void RegisterMetaClass(MetaClassDescription* description);

    LocalizeInfo() = default;
    explicit LocalizeInfo(std::uint32_t value) : mFlags(value) {}

    void Set(std::uint32_t value) { mFlags.mFlags = value; }
    void Clear() { mFlags.mFlags = 0; }
    int GetLanguage() const { return static_cast<int>(mFlags.mFlags & 0xFF); }
    int GetLanguageIndex() const { return GetLanguage(); }
    void SetLanguage(std::uint8_t language) { mFlags.mFlags = (mFlags.mFlags & ~0xFFu) | language; }
    void ClearFlags() { mFlags.mFlags &= 0xFFu; }
    // Indices outside 0..kMaxFlagIndex are never set: TestFlag answers false, SetFlag does nothing.
    bool TestFlag(int index) const;
    void SetFlag(int index, bool set);
    int CountFlags() const;

    // How well a local written for this value fits the requested one: 0 when the languages differ
    // or this has a flag other lacks, else 1 + the number of this value's flags.
    int MatchScore(const LocalizeInfo& other) const;

    // A language name sets the language; any other name sets its registry flag, registering the
    // name when missing and registerMissing is set. False (and no change) when it gets no index.
    bool AddName(LocalizationRegistry& registry, const String& name, bool registerMissing);
    // Each name applied as AddName to out (not cleared first); true when every name counted.
    static bool FromNames(LocalizationRegistry& registry, const DCArray<String>& names, LocalizeInfo& out,
                          bool registerMissing);
    static bool AreNamesKnown(LocalizationRegistry& registry, const DCArray<String>& names);
    // The game language and every enabled localisation folder that is not a language (registered
    // when missing; a warning line for one that cannot be).
    void SetFromPreferences(LocalizationRegistry& registry);
    // The language name (empty for none) first, then each set flag's name in ascending index order.
    void ToNames(const LocalizationRegistry& registry, DCArray<String>& names) const;
    // ToNames appended to text, each name after the first preceded by the separator and a blank.
    void ToString(const LocalizationRegistry& registry, String& text, char separator) const;
    // Every non-empty piece between separators, trimmed and lower-cased, is a language or a
    // registered name; when one is neither, the value stays as it was and the answer is false.
    bool SetFromString(const LocalizationRegistry& registry, const String& text, char separator);
    // The flags renamed from one registry's indices to another's; a flag whose name gets no index
    // there is dropped and makes the answer false.
    bool Remap(const LocalizationRegistry& from, LocalizationRegistry& to, bool registerMissing);
    void DebugPrint() const;

    bool operator==(const LocalizeInfo&) const = default;

    Flags mFlags;
};
META_TYPE_NAME(LocalizeInfo, "struct LocalizeInfo");
