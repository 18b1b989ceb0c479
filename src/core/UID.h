#pragma once

#include <cstdint>

// Small positive ids that a record hands out to the records it contains. A container class
// typically derives from both: it has an id in its parent and issues ids to its children.
// The type descriptions (GetMetaClassDescription) join these classes with the type registry.
namespace UID {

class Generator {
public:
    static constexpr int kFirstID = 1;
    // Never issued: the counter wraps to kFirstID on reaching it.
    static constexpr int kWrapID = 0x7FFFFFFF;

    Generator() = default;
    virtual ~Generator() = default;
    virtual void* GetThis() { return this; }

    // The id the next request gets; when advance is true the counter then moves on, so with
    // false the same id can be peeked again. A counter at kWrapID (or, from corrupt data, not
    // positive) restarts at kFirstID with a console line.
    int GetNextUniqueID(bool advance);
    // True for the ids issued since the last reset: kFirstID <= id < the next id.
    bool IsValidID(int id) const { return id >= kFirstID && id < miNextUniqueID; }
    void Reset() { miNextUniqueID = kFirstID; }

    int miNextUniqueID = kFirstID;
};

class Owner {
public:
    static constexpr int kNoID = -1;

    Owner() = default;
    // Takes the generator's next id and advances it.
    explicit Owner(Generator& generator) : miUniqueID(generator.GetNextUniqueID(true)) {}
    virtual ~Owner() = default;
    virtual void* GetThis() { return this; }

    int miUniqueID = kNoID;
};

} // namespace UID

// The shared "no id" answer of id getters.
int ReturnMinusOne();
