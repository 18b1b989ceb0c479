#pragma once

#include "core/String.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

// Element types registered the way engine types are, shared by the container tests.

// A value that owns heap memory and counts its live instances, so that an element constructed
// twice, destroyed twice or never destroyed shows up (and AddressSanitizer sees a freed one).
struct Tracked {
    static void RegisterMetaClass(MetaClassDescription* description);
    static int sLive;

    Tracked() : mText("default") { ++sLive; }
    Tracked(const char* text) : mText(text) { ++sLive; }
    Tracked(const Tracked& other) : mText(other.mText) { ++sLive; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --sLive; }

    // Long enough to live on the heap, not in the string's inline buffer.
    String mText;
};
META_TYPE_NAME(Tracked, "class Tracked");

// Equal (operation eMetaOpEquivalence) when the ids are, whatever the note; every object-state visit (operation
// eMetaOpObjectState) appends the id to sVisits.
struct Labelled {
    static void RegisterMetaClass(MetaClassDescription* description);
    static std::vector<int> sVisits;

    int mId = 0;
    int mNote = 0;
    friend auto operator<=>(const Labelled& a, const Labelled& b) { return a.mId <=> b.mId; }
    friend bool operator==(const Labelled& a, const Labelled& b) { return a.mId == b.mId; }
};
META_TYPE_NAME(Labelled, "struct Labelled");

// A key whose text (operation eMetaOpToString) is "key" and its number.
struct NamedKey {
    static void RegisterMetaClass(MetaClassDescription* description);
    int mNumber = 0;
    friend auto operator<=>(const NamedKey&, const NamedKey&) = default;
};
META_TYPE_NAME(NamedKey, "struct NamedKey");

// 28 bytes, no operations of its own.
struct Record28 {
    static void RegisterMetaClass(MetaClassDescription*) {}
    std::uint32_t mWords[7] = {};
    friend auto operator<=>(const Record28&, const Record28&) = default;
};
META_TYPE_NAME(Record28, "struct Record28");

// Stored by its own operation eMetaOpSerialize as its four bytes, little-endian. The operation fails (after
// moving the bytes) for the value kRefused, which stands for an element that cannot be stored.
struct Word {
    static constexpr std::uint32_t kRefused = 0xBAD;
    static void RegisterMetaClass(MetaClassDescription* description);
    std::uint32_t mValue = 0;
    friend auto operator<=>(const Word&, const Word&) = default;
};
META_TYPE_NAME(Word, "struct Word");

// Stored as nothing by an operation eMetaOpSerialize of its own that answers 1: a record whose form is empty
// although the description does not say so.
struct Unstored {
    static void RegisterMetaClass(MetaClassDescription* description);
    int mValue = 0;
};
META_TYPE_NAME(Unstored, "struct Unstored");
