#pragma once

#include "core/String.h"
#include "core/Symbol.h"
#include "meta/MetaOperation.h"

#include <cstdint>

// The type registry: one MetaClassDescription per registered type, all of them on one list
// whose head is the most recently initialised or found description. Files name types by hash
// (meta streams) or by extension (resources); both lookups are here. How a type registers
// itself: meta/README.md and meta/MetaClassBuilder.h.
//
// Main thread only: nothing here takes a lock, and lookups reorder the list.

class SerializedVersionInfo;

// Description flags (bits ORed into MetaClassDescription::mFlags).
inline constexpr std::uint32_t kMetaClassNotSerialized = 0x1; // default serialise skips the type
inline constexpr std::uint32_t kMetaClassNoSizeBlock = 0x2;   // members of the type carry no size block
inline constexpr std::uint32_t kMetaClassSetOnly4 = 0x4;      // numbers, String, handles; nothing tests it
inline constexpr std::uint32_t kMetaClassSetOnly8 = 0x8;      // dialog and language types; nothing tests it
inline constexpr std::uint32_t kMetaClassSetOnly20 = 0x20;    // EnumBase; nothing tests it
inline constexpr std::uint32_t kMetaClassContainer = 0x100;   // scripts see it through ContainerInterface
inline constexpr std::uint32_t kMetaClassScriptText = 0x200;  // scripts see the value as its text
inline constexpr std::uint32_t kMetaClassRunTime = 0x400;     // heap-built; FreeAll frees it and its name
inline constexpr std::uint32_t kMetaClassRefreshScriptTable = 0x800;
inline constexpr std::uint32_t kMetaClassNoObjectState = 0x2000; // the object-state walk skips the type
inline constexpr std::uint32_t kMetaClassEnumWrapper = 0x8000;
inline constexpr std::uint32_t kMetaClassHandle = 0x20000;
inline constexpr std::uint32_t kMetaClassSetOnly100000 = 0x100000;
inline constexpr std::uint32_t kMetaClassSetOnly200000 = 0x200000;
inline constexpr std::uint32_t kMetaClassNoSizeCheck = 0x400000; // a changed layout is read without size checks
inline constexpr std::uint32_t kMetaClassInitialized = 0x20000000;

// Member flags (MetaMemberDescription::mFlags).
inline constexpr std::uint32_t kMetaMemberNotSerialized = 0x1;
inline constexpr std::uint32_t kMetaMemberNoSizeBlock = 0x2;
inline constexpr std::uint32_t kMetaMemberBaseClass = 0x10;
inline constexpr std::uint32_t kMetaMemberSetOnly20 = 0x20;
inline constexpr std::uint32_t kMetaMemberEnumValues = 0x40; // mpEnumValues names int values
inline constexpr std::uint32_t kMetaMemberNamedTexts = 0x80; // mpEnumValues lists the allowed texts
inline constexpr std::uint32_t kMetaMemberRunTime = 0x400;   // heap-built; FreeAll frees it
inline constexpr std::uint32_t kMetaMemberNoObjectState = 0x2000;
inline constexpr std::uint32_t kMetaMemberFlagNames = 0x40000; // mpFlagNames names single bits
inline constexpr std::uint32_t kMetaMemberTypeResolved = 0x10000000;

// Named-value record flags.
inline constexpr std::uint32_t kMetaEnumValueRangeEnd = 0x20; // marks the end of a range, not a setting
inline constexpr std::uint32_t kMetaEnumValueRunTime = 0x400; // record and name are on the engine heap

// One named value of an enumerated member, or one allowed text of a script enumeration.
// Builders prepend, so a list runs from the last value listed to the first.
struct MetaEnumValue {
    const char* mpName = nullptr;
    std::uint32_t mFlags = 0;
    std::int32_t mValue = 0;
    MetaEnumValue* mpNext = nullptr;
};

// The name of one bit of a Flags member.
struct MetaFlagDescription {
    const char* mpName = nullptr;
    std::uint32_t mMask = 0;
    MetaFlagDescription* mpNext = nullptr;
};

using MetaClassDescriptionGetter = MetaClassDescription* (*)();

// One member of a type, or one base sub-object (flag kMetaMemberBaseClass, named "Baseclass_" + the base's
// normalised name). The chain order is the serialised order.
class MetaMemberDescription {
public:
    // The member's type, calling the getter on first use and caching its result.
    MetaClassDescription* GetMemberType();

    // Prepends a named value whose record and text are allocated on the engine heap (flag
    // kMetaEnumValueRunTime), freed by MetaClassDescription::FreeAll. Null when the heap gives no block.
    MetaEnumValue* AddRunTimeNamedValue(const char* name, std::int32_t value);

    const char* mpName = nullptr;
    std::int32_t mOffset = 0; // of the member or base sub-object inside the host object
    std::uint32_t mFlags = 0;
    MetaClassDescription* mpHostClass = nullptr;
    MetaMemberDescription* mpNextMember = nullptr;
    MetaEnumValue* mpEnumValues = nullptr;      // with flag kMetaMemberEnumValues or kMetaMemberNamedTexts
    MetaFlagDescription* mpFlagNames = nullptr; // with flag kMetaMemberFlagNames
    MetaClassDescriptionGetter mpGetMemberType = nullptr;
    MetaClassDescription* mpMemberType = nullptr; // valid once kMetaMemberTypeResolved is set
};

// A type's typed entry points; any may be null.
struct MetaTypedEntries {
    void* (*mpNew)() = nullptr; // a default-constructed instance on the engine heap, or null
    void (*mpDelete)(void* object) = nullptr;
    void (*mpConstruct)(void* memory) = nullptr;
    void (*mpCopyConstruct)(void* memory, const void* source) = nullptr;
    void (*mpDestroy)(void* object) = nullptr; // destructor only
    // Replaces *object by the start of the most-derived object and stores its description.
    void (*mpCastToConcreteObject)(void** object, MetaClassDescription** description) = nullptr;
};

class MetaClassDescription {
public:
    // First use: stores the name (not copied: it must outlive the registry), its hash, the
    // initialised flag, and links the description at the head of the registry. Run by the
    // getter exactly once between two FreeAll.
    void Initialize(const char* typeName);
    bool IsInitialized() const { return (mFlags & kMetaClassInitialized) != 0; }

    // The normalised name ("Set<String,less<String>>") and its Symbol, which is the type hash.
    String GetTypeName() const;
    Symbol GetTypeSymbol() const { return Symbol::FromCRC(mHash); }
    std::uint32_t GetHashLow() const { return static_cast<std::uint32_t>(mHash); }
    std::uint32_t GetHashHigh() const { return static_cast<std::uint32_t>(mHash >> 32); }
    bool HasHash(std::uint32_t low, std::uint32_t high) const { return low == GetHashLow() && high == GetHashHigh(); }

    // Normalises name in place ("class ", "struct ", "std::" and spaces removed) and returns a copy.
    static String NormalizeTypeName(String& name);
    // A copy with the first occurrence of each old type name replaced by its new name.
    static String UpgradeTypeName(const String& name);

    // A hit further down the list moves to the head. Null when nothing matches.
    static MetaClassDescription* FindByHash(std::uint32_t low, std::uint32_t high);
    static MetaClassDescription* FindBySymbol(Symbol symbol);
    // The extension is matched ignoring ASCII case. The sound extensions ("wav", "vox", ...) that
    // no type carries itself reach the SoundData description, and only in lower case. An empty
    // or null text finds nothing.
    static MetaClassDescription* FindByExtension(const char* extension);

    // The most recently initialised or found description; the list runs through mpNext.
    static MetaClassDescription* GetFirstDescription() { return spFirstMetaClassDescription; }

    // True for the type itself and every type reached through base-class members.
    bool IsA(MetaClassDescription* base);
    // The base sub-object of type base inside object, or null when base is not a base of this.
    void* CastToBaseClass(void* object, MetaClassDescription* base);
    // The first member whose name equals the text exactly (case-sensitive), or null.
    MetaMemberDescription* FindMember(const String& name);

    // The operation function of the first record with the id; null when there is none or its
    // function is null.
    MetaOperation FindOperation(MetaOperationId id) const;
    // Links the record at the head of the list, unless the list already holds a record with its
    // id: the first installed record wins.
    void InstallOperation(MetaOperationDescription* record);
    // The same with a record of its own on the engine heap, for descriptions built at run time,
    // which share no static record (a record links into one list only). FreeAll frees it. False
    // when the id is already there or the heap gives no block.
    bool InstallRunTimeOperation(MetaOperationId id, MetaOperation function);

    // The typed entry points; each does nothing (or returns null) without a table or entry.
    void* New();
    void Delete(void* object); // nothing for null
    void Construct(void* memory);
    void CopyConstruct(void* memory, const void* source);
    void Destroy(void* object); // nothing for null
    void CastToConcreteObject(void** object, MetaClassDescription** description);

    // A description built at run time (script enumerations): allocated on the engine heap with
    // its own copy of the name, an empty extension, flagged kMetaClassRunTime with flags, and initialised.
    // Null when the heap gives no block. FreeAll frees it.
    static MetaClassDescription* CreateRunTime(const char* typeName, std::uint32_t flags);
    // Appends a member allocated on the engine heap (flags | 0x400), its type already resolved.
    // The name is not copied. Null when the heap gives no block.
    MetaMemberDescription* AddRunTimeMember(const char* name, MetaClassDescription* type, std::uint32_t flags);

    // The type's serialised layout and version CRC, built on the first request (by the type's
    // operation eMetaOpSerializedVersionInfo, else Meta::MetaOperation_BuildVersionInfo) and cached until FreeAll. Null
    // only when the heap gives no block for the record.
    SerializedVersionInfo* GetVersionInfo();

    // Shut-down: every cached layout is freed, every static description, member and named-value
    // record is cleared to zero, every one built at run time is freed, and the registry is
    // empty. Getters initialise their descriptions again on next use.
    static void FreeAll();

    const char* mpExt = nullptr; // resource extension without the dot, or null
    const char* mpTypeInfoName = nullptr;
    std::uint64_t mHash = 0;
    std::uint32_t mFlags = 0;
    std::uint32_t mClassSize = 0;
    SerializedVersionInfo* mpSerializedVersionInfo = nullptr; // built and cached on request
    MetaMemberDescription* mpFirstMember = nullptr;
    MetaOperationDescription* mMetaOperationsList = nullptr;
    MetaClassDescription* mpNext = nullptr;
    const MetaTypedEntries* mpTypedEntries = nullptr;

private:
    static void MoveToFront(MetaClassDescription* description, MetaClassDescription* previous);
    static void ReleaseVersionInfo(MetaClassDescription* description);

    static MetaClassDescription* spFirstMetaClassDescription;
};
