#include "propertyset/PropertyValue.h"

#include "PropertyTestTypes.h"
#include "core/String.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription_Typed.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

bool HeldInside(const PropertyValue& holder) {
    const auto address = reinterpret_cast<std::uintptr_t>(holder.GetValuePtr());
    const auto start = reinterpret_cast<std::uintptr_t>(&holder);
    return address >= start && address < start + sizeof(PropertyValue);
}

class PropertyValueTest : public testing::Test {
protected:
    PropertyValueTest() { LiveCounter::Reset(); }
    ~PropertyValueTest() override { EXPECT_EQ(LiveCounter::sLive, 0); }
};

TEST_F(PropertyValueTest, AValueOf28BytesIsHeldInsideAndOneOf29BytesOnTheHeap) {
    ASSERT_EQ(GetMetaClassDescription<Bytes28>()->mClassSize, 28u);
    ASSERT_EQ(GetMetaClassDescription<Bytes29>()->mClassSize, 29u);
    PropertyValue small;
    Bytes28 source28;
    source28.mBytes[27] = 0x5A;
    ASSERT_TRUE(small.SetValue(&source28, GetMetaClassDescription<Bytes28>()));
    EXPECT_TRUE(HeldInside(small));
    EXPECT_EQ(static_cast<const Bytes28*>(small.GetValuePtr())->mBytes[27], 0x5A);

    PropertyValue large;
    Bytes29 source29;
    source29.mBytes[28] = 0x6B;
    ASSERT_TRUE(large.SetValue(&source29, GetMetaClassDescription<Bytes29>()));
    EXPECT_FALSE(HeldInside(large));
    EXPECT_EQ(static_cast<const Bytes29*>(large.GetValuePtr())->mBytes[28], 0x6B);
    // The block goes with Clear (the leak check would see it otherwise).
    large.Clear();
    EXPECT_TRUE(large.IsEmpty());
    EXPECT_EQ(large.GetValuePtr(), nullptr);
}

TEST_F(PropertyValueTest, ANewValueDestroysTheOldOneFirst) {
    for (MetaClassDescription* type : {GetMetaClassDescription<Bytes28>(), GetMetaClassDescription<Bytes29>()}) {
        SCOPED_TRACE(type->GetTypeName().c_str());
        PropertyValue holder;
        ASSERT_TRUE(holder.SetValue(nullptr, type));
        EXPECT_EQ(LiveCounter::sLive, 1);
        ASSERT_TRUE(holder.SetValue(nullptr, type));
        EXPECT_EQ(LiveCounter::sLive, 1);
        ASSERT_TRUE(holder.SetValue(nullptr, GetMetaClassDescription<int>()));
        EXPECT_EQ(LiveCounter::sLive, 0);
        EXPECT_EQ(*static_cast<int*>(holder.GetValuePtr()), 0);
    }
}

TEST_F(PropertyValueTest, ACopyHoldsItsOwnValueAndAnEmptySourceEmptiesTheTarget) {
    PropertyValue original;
    String text("a text long enough to live outside the string itself");
    ASSERT_TRUE(original.SetValue(&text, GetMetaClassDescription<String>()));
    PropertyValue copy(original);
    ASSERT_EQ(copy.GetType(), GetMetaClassDescription<String>());
    EXPECT_NE(copy.GetValuePtr(), original.GetValuePtr());
    *static_cast<String*>(original.GetValuePtr()) = "changed";
    EXPECT_EQ(*static_cast<String*>(copy.GetValuePtr()), text);

    copy = PropertyValue();
    EXPECT_TRUE(copy.IsEmpty());
}

TEST_F(PropertyValueTest, AValueCanBeReplacedByAPartOfItself) {
    PropertyValue holder;
    {
        Pair pair{Bytes29(), 7};
        pair.mFirst.mBytes[0] = 0x11;
        ASSERT_TRUE(holder.SetValue(&pair, GetMetaClassDescription<Pair>()));
    }
    const Bytes29* inner = &static_cast<Pair*>(holder.GetValuePtr())->mFirst;
    ASSERT_TRUE(holder.SetValue(inner, GetMetaClassDescription<Bytes29>()));
    EXPECT_EQ(static_cast<Bytes29*>(holder.GetValuePtr())->mBytes[0], 0x11);
    EXPECT_EQ(LiveCounter::sLive, 1);
}

TEST_F(PropertyValueTest, ATypeWithoutTypedEntriesIsNotHeld) {
    MetaClassDescription* type = GetMetaClassDescription<Unconstructible>();
    EXPECT_FALSE(PropertyValue::CanHold(type));
    PropertyValue holder;
    ASSERT_TRUE(holder.SetValue(nullptr, GetMetaClassDescription<int>()));
    EXPECT_FALSE(holder.SetValue(nullptr, type));
    EXPECT_TRUE(holder.IsEmpty());
}

} // namespace
