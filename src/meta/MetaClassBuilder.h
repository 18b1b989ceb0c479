#pragma once

// How to register a type (meta/README.md says the same at more length):
//
//   // Lamp.h: the name trait goes beside the class, so every user of the type sees it.
//   class Lamp : public Prop {
//   public:
//       static void RegisterMetaClass(MetaClassDescription* description);
//       static MetaOpResult MetaOperation_ToString(void* object, MetaClassDescription* description,
//                                                  MetaMemberDescription* member, void* userData);
//       String mName;
//       long32 mWatts; // a stored long is 32 bits: long32 / ulong32, never the C++ long
//       float mIntensity;
//   };
//   META_TYPE_NAME(Lamp, "class Lamp"); // the name as stored files spell it; the hash derives from it
//
//   // Lamp.cpp: members in serialised order, bases where the layout lists them (usually first).
//   void Lamp::RegisterMetaClass(MetaClassDescription* description) {
//       MetaClassBuilder<Lamp> b(description);
//       b.Flags(kMetaClassSetOnly8).Extension("lamp");
//       b.BaseClass<Prop>();                                   // "Baseclass_Prop", flag kMetaMemberBaseClass
//       b.Member<&Lamp::mName>("mName");
//       b.Member<&Lamp::mWatts>("mWatts");
//       b.Member<&Lamp::mIntensity>("mIntensity", kMetaMemberNotSerialized);
//       b.Operation<eMetaOpToString>(&Lamp::MetaOperation_ToString);
//   }
//
//   // Anywhere: the description, initialised on first use.
//   MetaClassDescription* lamp = GetMetaClassDescription<Lamp>();
//
//   // A template composes its name from its arguments' traits ("class DCArray<class Lamp>"):
//   template <class T> struct MetaTypeName<DCArray<T>> {
//       static constexpr auto kName = MetaTemplateName("class DCArray", MetaTypeName<T>::kName);
//   };

#include "core/Console.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaEnum.h"
#include "meta/MetaName.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace MetaLayout {

template <class T> union Unconstructed {
    constexpr Unconstructed() {}
    ~Unconstructed() {}
    T mObject;
};

// Storage of the size and alignment of T in which no T is ever constructed: offsets are
// measured on it with member-access and derived-to-base conversions, which a T whose lifetime
// has not begun allows (for non-virtual bases), so no instance is built and offsetof's limit to
// standard-layout types does not apply. An abstract T cannot be a union member; its storage is
// plain bytes, measured the same way.
template <class T> T* UnconstructedObject() {
    if constexpr (std::is_abstract_v<T>) {
        alignas(T) static unsigned char sBytes[sizeof(T)];
        return reinterpret_cast<T*>(sBytes);
    } else {
        static Unconstructed<T> sStorage;
        return &sStorage.mObject;
    }
}

template <class T, class C, class M> std::int32_t MemberOffset(M C::*member) {
    T* object = UnconstructedObject<T>();
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&(object->*member)) -
                                     reinterpret_cast<std::uintptr_t>(object));
}

template <class T, class Base> std::int32_t BaseOffset() {
    T* object = UnconstructedObject<T>();
    Base* base = object;
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(base) - reinterpret_cast<std::uintptr_t>(object));
}

template <class P> struct MemberPointer;
template <class C, class M> struct MemberPointer<M C::*> {
    using Class = C;
    using Member = M;
};

} // namespace MetaLayout

// One named bit as a builder lists it.
struct MetaFlagName {
    const char* mpName;
    std::uint32_t mMask;
};

// Installs operation kId on T's description with a static record of its own, unless the
// description already has an operation with that id (the first installed wins).
template <class T, MetaOperationId kId> void MetaInstallOperation(MetaOperation function) {
    static MetaOperationDescription sRecord;
    MetaClassDescription* description = GetMetaClassDescription<T>();
    for (const MetaOperationDescription* r = description->mMetaOperationsList; r != nullptr; r = r->mpNext) {
        if (r->id == kId)
            return;
    }
    sRecord.id = kId;
    sRecord.mpOpFn = function;
    description->InstallOperation(&sRecord);
}

// Fills T's description from its builder (T::RegisterMetaClass). Every member, base and
// operation record is static storage, one per (type, member) or (type, id): registering
// allocates nothing, and after FreeAll the same records are filled and linked again.
template <class T> class MetaClassBuilder {
public:
    explicit MetaClassBuilder(MetaClassDescription* description) : mpDescription(description) {
        mppTail = &description->mpFirstMember;
        while (*mppTail != nullptr)
            mppTail = &(*mppTail)->mpNextMember;
    }

    MetaClassBuilder& Flags(std::uint32_t flags) {
        mpDescription->mFlags |= flags;
        return *this;
    }
    // The resource extension without the dot ("prop"); a literal or other static text.
    MetaClassBuilder& Extension(const char* extension) {
        mpDescription->mpExt = extension;
        return *this;
    }
    // Replaces the typed entries derived from T's constructors (a static table).
    MetaClassBuilder& TypedEntries(const MetaTypedEntries* entries) {
        mpDescription->mpTypedEntries = entries;
        return *this;
    }

    // The member kMember (&T::mName) appended to the chain, typed by its declared type, or by
    // MemberType when the layout gives another type of the same size (an enum stored as int).
    template <auto kMember, class MemberType = typename MetaLayout::MemberPointer<decltype(kMember)>::Member>
    MetaMemberDescription* Member(const char* name, std::uint32_t flags = 0) {
        using Declared = typename MetaLayout::MemberPointer<decltype(kMember)>::Member;
        static_assert(std::is_base_of_v<typename MetaLayout::MemberPointer<decltype(kMember)>::Class, T>,
                      "the member belongs to T or one of its bases");
        static_assert(sizeof(MemberType) == sizeof(Declared), "a member's registered type has the member's size");
        static MetaMemberDescription sRecord;
        return Add(&sRecord, name, MetaLayout::MemberOffset<T>(kMember), flags,
                   &MetaClassDescription_Typed<MemberType>::GetMetaClassDescription);
    }

    // An int member whose values have names (flag kMetaMemberEnumValues): typed int whatever its C++ type (an
    // enum of int's size), its list built from values, which run from the last listed (the
    // head) to the first: b.EnumMember<&Lamp::meMode>("meMode", {{"eOff", 0}, {"eOn", 1}}).
    template <auto kMember, std::size_t N>
    MetaMemberDescription* EnumMember(const char* name, const MetaEnumName (&values)[N], std::uint32_t flags = 0) {
        static MetaEnumValue sValues[N];
        MetaMemberDescription* record = Member<kMember, int>(name, flags | kMetaMemberEnumValues);
        MetaEnum::LinkValues(record, sValues, values, N);
        return record;
    }
    // The same with an empty list (names the type gives none of).
    template <auto kMember> MetaMemberDescription* EnumMember(const char* name, std::uint32_t flags = 0) {
        return Member<kMember, int>(name, flags | kMetaMemberEnumValues);
    }

    // A 32-bit flags member whose single bits have names (flag kMetaMemberFlagNames), its list built from
    // flags, which run from the last listed (the head) to the first:
    // b.FlagMember<&Lamp::mFlags>("mFlags", {{"Lit", 1}, {"Broken", 2}}). A registration that
    // runs again without FreeAll in between finds the records linked and leaves them.
    template <auto kMember, std::size_t N>
    MetaMemberDescription* FlagMember(const char* name, const MetaFlagName (&flags)[N], std::uint32_t memberFlags = 0) {
        static MetaFlagDescription sFlags[N];
        MetaMemberDescription* record = Member<kMember>(name, memberFlags | kMetaMemberFlagNames);
        if (sFlags[0].mpName == nullptr) {
            for (std::size_t i = 0; i < N; ++i) {
                sFlags[i] = MetaFlagDescription{flags[i].mpName, flags[i].mMask, record->mpFlagNames};
                record->mpFlagNames = &sFlags[i];
            }
        }
        return record;
    }

    // A member of a record kept as raw bytes, at a fixed offset.
    template <class MemberType, std::int32_t kOffset>
    MetaMemberDescription* MemberAt(const char* name, std::uint32_t flags = 0) {
        static_assert(kOffset >= 0 && kOffset + sizeof(MemberType) <= sizeof(T), "the member lies inside T");
        static MetaMemberDescription sRecord;
        return Add(&sRecord, name, kOffset, flags, &MetaClassDescription_Typed<MemberType>::GetMetaClassDescription);
    }

    // The base sub-object of type Base, flag kMetaMemberBaseClass, named "Baseclass_" + the base's normalised
    // name unless name says otherwise ("Baseclass_AnimatedValueInterface<T>").
    template <class Base>
    MetaMemberDescription* BaseClass(const char* name = MetaBaseClassMemberName<Base>::kName.c_str(),
                                     std::uint32_t flags = 0) {
        static_assert(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>, "Base is a base class of T");
        static_assert(
            requires { static_cast<T*>(std::declval<Base*>()); }, "a registered base is neither virtual nor ambiguous");
        static MetaMemberDescription sRecord;
        return Add(&sRecord, name, MetaLayout::BaseOffset<T, Base>(), flags | kMetaMemberBaseClass,
                   &MetaClassDescription_Typed<Base>::GetMetaClassDescription);
    }

    template <MetaOperationId kId> MetaClassBuilder& Operation(MetaOperation function) {
        MetaInstallOperation<T, kId>(function);
        return *this;
    }

    MetaClassDescription* GetDescription() const { return mpDescription; }

private:
    MetaMemberDescription* Add(MetaMemberDescription* record, const char* name, std::int32_t offset,
                               std::uint32_t flags, MetaClassDescriptionGetter getter) {
        if (record->mpHostClass != nullptr) {
            // Linking it again would close the chain into a loop.
            ConsoleLog(ConsoleLevel::kMessage, nullptr, "Member \"%s\" of %s is registered twice\n", name,
                       mpDescription->GetTypeName().c_str());
            return record;
        }
        *record = MetaMemberDescription{};
        record->mpName = name;
        record->mOffset = offset;
        record->mFlags = flags;
        record->mpHostClass = mpDescription;
        record->mpGetMemberType = getter;
        *mppTail = record;
        mppTail = &record->mpNextMember;
        return record;
    }

    MetaClassDescription* mpDescription;
    MetaMemberDescription** mppTail;
};
