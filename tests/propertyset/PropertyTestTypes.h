#pragma once

#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

#include <functional>

// Value types for the property tests.

// Counts the live objects of the types below (an empty base: it adds no bytes).
struct LiveCounter {
    LiveCounter() { ++sLive; }
    LiveCounter(const LiveCounter&) { ++sLive; }
    LiveCounter& operator=(const LiveCounter&) = default;
    ~LiveCounter() { --sLive; }
    static void Reset() { sLive = 0; }
    static inline int sLive = 0;
};

// Exactly 28 and 29 bytes: the largest value held inside a PropertyValue, and the smallest not.
struct Bytes28 : LiveCounter {
    unsigned char mBytes[28] = {};
    static void RegisterMetaClass(MetaClassDescription*) {}
};
struct Bytes29 : LiveCounter {
    unsigned char mBytes[29] = {};
    static void RegisterMetaClass(MetaClassDescription*) {}
};
META_TYPE_NAME(Bytes28, "struct Bytes28");
META_TYPE_NAME(Bytes29, "struct Bytes29");

struct Pair {
    Bytes29 mFirst;
    int mSecond = 0;
    static void RegisterMetaClass(MetaClassDescription*) {}
};
META_TYPE_NAME(Pair, "struct Pair");

// A type the registry can neither make nor copy.
struct Unconstructible {
    static void RegisterMetaClass(MetaClassDescription* description) {
        static constexpr MetaTypedEntries kNone{};
        MetaClassBuilder<Unconstructible>(description).TypedEntries(&kNone);
    }
};
META_TYPE_NAME(Unconstructible, "struct Unconstructible");

// A value whose serialise runs a test's probe while it is read (stores 4 bytes).
struct ProbeValue {
    int mValue = 0;
    static inline std::function<void()> sProbe;
    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(ProbeValue, "struct ProbeValue");
