#pragma once

#include "core/String.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaClassDescription_Typed.h"

// Small types registered the way engine types are, shared by the meta tests.

// Plain record: two members.
struct TestPoint {
    static void RegisterMetaClass(MetaClassDescription* description);
    float x = 0.0f;
    float y = 0.0f;
};
META_TYPE_NAME(TestPoint, "struct TestPoint");

// A family whose objects name their most-derived type: a polymorphic root, a second base that
// lands at a non-zero offset, and a class deriving from both.
class TestShape {
public:
    static void RegisterMetaClass(MetaClassDescription* description);
    virtual ~TestShape() = default;
    virtual void* GetThis() = 0;
    virtual MetaClassDescription* GetMetaClassDescription() = 0;
    int mSides = 0;
};
META_TYPE_NAME(TestShape, "class TestShape");

class TestLabel {
public:
    static void RegisterMetaClass(MetaClassDescription* description);
    String mText;
};
META_TYPE_NAME(TestLabel, "class TestLabel");

class TestCircle : public TestShape, public TestLabel {
public:
    static void RegisterMetaClass(MetaClassDescription* description);
    void* GetThis() override { return this; }
    MetaClassDescription* GetMetaClassDescription() override { return ::GetMetaClassDescription<TestCircle>(); }
    float mRadius = 1.0f;
    TestPoint mCentre;
};
META_TYPE_NAME(TestCircle, "class TestCircle");

// Registered with no members at all.
struct TestEmpty {
    static void RegisterMetaClass(MetaClassDescription* description);
    int mUnlisted = 0;
};
META_TYPE_NAME(TestEmpty, "struct TestEmpty");

// Counts its constructions and destructions.
struct TestCounted {
    static void RegisterMetaClass(MetaClassDescription* description);
    static int sConstructed;
    static int sCopied;
    static int sDestroyed;
    static int sBuilderRuns;
    static void Reset() { sConstructed = sCopied = sDestroyed = 0; }

    TestCounted() : mValue(7) { ++sConstructed; }
    TestCounted(const TestCounted& other) : mValue(other.mValue) { ++sCopied; }
    ~TestCounted() { ++sDestroyed; }
    int mValue;
};
META_TYPE_NAME(TestCounted, "struct TestCounted");
