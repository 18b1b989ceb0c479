#pragma once

// A scratch record that the animation code asks a value type for (meta operation eMetaOpCreateComputedValue), computes
// an animated value into and applies to a target. The caller owns the record and deletes it
// through the virtual destructor, which returns it to wherever its type allocated it.
class ComputedValueBase {
public:
    ComputedValueBase() = default;
    ComputedValueBase(const ComputedValueBase&) = delete;
    ComputedValueBase& operator=(const ComputedValueBase&) = delete;
    virtual ~ComputedValueBase() = default;

    // The address of the held value.
    virtual void* GetValue() = 0;
    virtual const void* GetValue() const = 0;
    // True when the record's contribution exceeds 1e-6.
    virtual bool HasContribution() const = 0;
    // Back to what a new record holds, letting go of what the value referenced: a record kept
    // from one computation to the next starts each one as a new record would.
    virtual void Reset() = 0;
    // Writes the value into target, an object of the value type, with the given weight.
    virtual void ApplyTo(void* target, float weight) = 0;
};
