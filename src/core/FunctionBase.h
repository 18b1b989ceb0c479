#pragma once

#include "core/LinkedList.h"

#include <cstdint>

class MetaClassDescription;

// Base of every callback object (plain functions, member functions, property-key forwarders,
// script functions), so one list can hold them all, compare them for removal and call them with
// one argument described by its type description. A callback is owned by the one list it sits
// in, through these links, and deleted by it.
class FunctionBase : public ListNode<FunctionBase, 0> {
public:
    // mFlags bit: a list's DeleteAll unlinks the callback without deleting it.
    static constexpr uint16_t kFlagKeep = 0x1;

    FunctionBase() = default;
    FunctionBase(const FunctionBase&) = default;
    FunctionBase& operator=(const FunctionBase&) = default;
    virtual ~FunctionBase();

    // The object the callback is bound to; null when it has none.
    virtual void* GetObject() const { return nullptr; }
    // True only for a callback of exactly the same class wrapping the same target.
    virtual bool Equals(const FunctionBase& other) const = 0;
    // The type description of the argument; null when the callback does not say.
    virtual MetaClassDescription* GetArgumentDescription() const { return nullptr; }
    virtual void SetObject(void* /*object*/) {}

    // Each argument is a pointer to the value and its type description (which may be null).
    // The base does nothing; families override the arities they support.
    virtual void Call4(const void* /*value1*/, MetaClassDescription* /*type1*/, const void* /*value2*/,
                       MetaClassDescription* /*type2*/, const void* /*value3*/, MetaClassDescription* /*type3*/,
                       const void* /*value4*/, MetaClassDescription* /*type4*/) {}
    virtual void Call3(const void* /*value1*/, MetaClassDescription* /*type1*/, const void* /*value2*/,
                       MetaClassDescription* /*type2*/, const void* /*value3*/, MetaClassDescription* /*type3*/) {}
    virtual void Call2(const void* /*value1*/, MetaClassDescription* /*type1*/, const void* /*value2*/,
                       MetaClassDescription* /*type2*/) {}
    virtual void Call1(const void* /*value*/, MetaClassDescription* /*type*/) {}

    // How the wrapped function takes its argument; each family gives its own meaning.
    uint16_t mKind = 0;
    uint16_t mFlags = 0;
};
