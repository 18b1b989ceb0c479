#include "meta/Function1.h"
#include "meta/Method1.h"
#include "meta/PropertyKeyFunction.h"

#include "core/LinkedList.h"
#include "core/memory/MemoryPool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the wrapped functions received.
std::vector<std::string> gReceived;
const void* gAddress = nullptr;

void TakeFloat(float value) {
    gReceived.push_back("value " + std::to_string(value));
}
void TakeOtherFloat(float) {
    gReceived.push_back("other");
}
void TakeInt(int value) {
    gReceived.push_back("int " + std::to_string(value));
}
void TakeFloatPointer(float* value) {
    gAddress = value;
    gReceived.push_back("pointer " + std::to_string(*value));
}
void TakeConstFloatPointer(const float* value) {
    gAddress = value;
    gReceived.push_back("const pointer");
}
void TakeFloatReference(const float& value) {
    gAddress = &value;
    gReceived.push_back("reference " + std::to_string(value));
}
void TakeMutableReference(float& value) {
    gAddress = &value;
    value = 2.0f;
    gReceived.push_back("mutable reference");
}
void TakeString(const String& text) {
    gReceived.push_back("text " + std::string(text));
}

bool InPool(MemoryPool* pool, const void* object) {
    for (const MemoryPool::Block* b = pool->GetFirstBlock(); b != nullptr;
         b = LinkedList<MemoryPool::Block, 0>::Next(b)) {
        if (b->Contains(object))
            return true;
    }
    return false;
}

class Listener {
public:
    void Take(float value) { mReceived.push_back("value " + std::to_string(value)); }
    void TakeOther(float) { mReceived.push_back("other"); }
    void TakeReference(const float& value) { mReceived.push_back("reference " + std::to_string(value)); }
    void TakePointer(float* value) { mReceived.push_back("pointer " + std::to_string(*value)); }
    void Inspect(const float* value) const { mReceived.push_back("const method " + std::to_string(*value)); }
    void Sum(float value) const { mReceived.push_back("const value " + std::to_string(value)); }
    mutable std::vector<std::string> mReceived;
};

class CallbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        gReceived.clear();
        gAddress = nullptr;
    }
};

} // namespace

TEST_F(CallbackTest, Function1EqualsOnlyTheSameFunctionOfTheSameArgumentType) {
    Function1<float> a(&TakeFloat);
    Function1<float> b(&TakeFloat);
    Function1<float> other(&TakeOtherFloat);
    // The same address wrapped as a function of int.
    Function1<int> sameAddress(reinterpret_cast<void (*)(int)>(reinterpret_cast<void (*)()>(&TakeFloat)));
    Function1<int> intFunction(&TakeInt);
    EXPECT_TRUE(a.Equals(b));
    EXPECT_TRUE(b.Equals(a));
    EXPECT_FALSE(a.Equals(other));
    EXPECT_FALSE(a.Equals(sameAddress));
    EXPECT_FALSE(sameAddress.Equals(a));
    EXPECT_FALSE(a.Equals(intFunction));
}

TEST_F(CallbackTest, Function1PassesTheValueAsItsFunctionTakesIt) {
    float value = 1.5f;
    Function1<float> byValue(&TakeFloat);
    Function1<float> byPointer(&TakeFloatPointer);
    Function1<float> byConstPointer(&TakeConstFloatPointer);
    Function1<float> byReference(&TakeFloatReference);
    Function1<float> byMutableReference(&TakeMutableReference);
    EXPECT_EQ(byValue.mKind, 1);
    EXPECT_EQ(byPointer.mKind, 2);
    EXPECT_EQ(byConstPointer.mKind, 3);
    EXPECT_EQ(byReference.mKind, 4);
    EXPECT_EQ(byMutableReference.mKind, 5);

    byValue.Call1(&value, GetMetaClassDescription<float>());
    byPointer.Call1(&value, nullptr);
    EXPECT_EQ(gAddress, &value);
    gAddress = nullptr;
    byConstPointer.Call1(&value, nullptr);
    EXPECT_EQ(gAddress, &value);
    gAddress = nullptr;
    byReference.Call1(&value, nullptr);
    EXPECT_EQ(gAddress, &value);
    byMutableReference.Call1(&value, nullptr);
    EXPECT_EQ(value, 2.0f);
    EXPECT_EQ(gReceived, (std::vector<std::string>{"value 1.500000", "pointer 1.500000", "const pointer",
                                                   "reference 1.500000", "mutable reference"}));

    String text("hello");
    Function1<String>(&TakeString).Call1(&text, GetMetaClassDescription<String>());
    EXPECT_EQ(gReceived.back(), "text hello");
}

TEST_F(CallbackTest, Function1CallsNothingForAnUnknownKindOrANullValue) {
    float value = 1.0f;
    Function1<float> callback(&TakeFloat);
    callback.Call1(nullptr, nullptr);
    callback.mKind = 9;
    callback.Call1(&value, nullptr);
    callback.mKind = 0;
    callback.Call1(&value, nullptr);
    EXPECT_TRUE(gReceived.empty());
}

TEST_F(CallbackTest, ArgumentDescriptionIsTheDescriptionOfT) {
    Function1<float> function(&TakeFloat);
    Listener listener;
    Method1<Listener, float> method(&listener, &Listener::Take);
    PropertyKeyFunction forward(nullptr, Symbol("key"));
    EXPECT_EQ(function.GetArgumentDescription(), GetMetaClassDescription<float>());
    EXPECT_EQ(method.GetArgumentDescription(), GetMetaClassDescription<float>());
    EXPECT_EQ(forward.GetArgumentDescription(), nullptr);
}

TEST_F(CallbackTest, Method1CallsTheMemberFunctionOnItsObject) {
    Listener listener;
    float value = 0.5f;
    Method1<Listener, float> byValue(&listener, &Listener::Take);
    Method1<Listener, float> byReference(&listener, &Listener::TakeReference);
    Method1<Listener, float> byPointer(&listener, &Listener::TakePointer);
    Method1<Listener, float> constByPointer(&listener, &Listener::Inspect);
    Method1<Listener, float> constByValue(&listener, &Listener::Sum);
    EXPECT_EQ(byValue.mKind, 6);
    EXPECT_EQ(byReference.mKind, 7);
    EXPECT_EQ(byPointer.mKind, 8);
    EXPECT_EQ(constByPointer.mKind, 14);
    EXPECT_EQ(constByValue.mKind, 11);
    for (FunctionBase* callback :
         std::vector<FunctionBase*>{&byValue, &byReference, &byPointer, &constByPointer, &constByValue})
        callback->Call1(&value, nullptr);
    EXPECT_EQ(listener.mReceived, (std::vector<std::string>{"value 0.500000", "reference 0.500000", "pointer 0.500000",
                                                            "const method 0.500000", "const value 0.500000"}));
    EXPECT_EQ(byValue.GetObject(), &listener);
}

TEST_F(CallbackTest, Method1WithoutObjectIgnoresCall1) {
    Listener listener;
    float value = 3.0f;
    Method1<Listener, float> callback(&listener, &Listener::Take);
    callback.SetObject(nullptr);
    EXPECT_EQ(callback.GetObject(), nullptr);
    callback.Call1(&value, nullptr);
    EXPECT_TRUE(listener.mReceived.empty());
    callback.SetObject(&listener);
    callback.Call1(&value, nullptr);
    EXPECT_EQ(listener.mReceived.size(), 1u);
}

TEST_F(CallbackTest, Method1EqualsTheSameMemberFunctionOfTheSameObject) {
    Listener first;
    Listener second;
    Method1<Listener, float> a(&first, &Listener::Take);
    Method1<Listener, float> b(&first, &Listener::Take);
    Method1<Listener, float> otherObject(&second, &Listener::Take);
    Method1<Listener, float> otherMethod(&first, &Listener::TakeOther);
    Function1<float> plain(&TakeFloat);
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(a.Equals(otherObject));
    EXPECT_FALSE(a.Equals(otherMethod));
    EXPECT_FALSE(a.Equals(plain));
    EXPECT_FALSE(plain.Equals(a));
}

TEST_F(CallbackTest, PropertyKeyFunctionEqualsTheSameSetAndKey) {
    auto* setA = reinterpret_cast<PropertySet*>(0x1000);
    auto* setB = reinterpret_cast<PropertySet*>(0x2000);
    PropertyKeyFunction forward(setA, Symbol("Volume"));
    EXPECT_EQ(forward.mKind, 3);
    EXPECT_TRUE(forward.Equals(PropertyKeyFunction(setA, Symbol("VOLUME"))));
    EXPECT_FALSE(forward.Equals(PropertyKeyFunction(setB, Symbol("Volume"))));
    EXPECT_FALSE(forward.Equals(PropertyKeyFunction(setA, Symbol("Pan"))));
    EXPECT_FALSE(forward.Equals(Function1<float>(&TakeFloat)));
    EXPECT_EQ(forward.GetObject(), nullptr);
}

TEST_F(CallbackTest, Call2ToCall4DoNothing) {
    Listener listener;
    float value = 1.0f;
    Function1<float> function(&TakeFloat);
    Method1<Listener, float> method(&listener, &Listener::Take);
    PropertyKeyFunction forward(nullptr, Symbol("key"));
    MetaClassDescription* type = GetMetaClassDescription<float>();
    for (FunctionBase* callback : std::vector<FunctionBase*>{&function, &method, &forward}) {
        callback->Call2(&value, type, &value, type);
        callback->Call3(&value, type, &value, type, &value, type);
        callback->Call4(&value, type, &value, type, &value, type, &value, type);
    }
    forward.Call1(&value, type);
    EXPECT_TRUE(gReceived.empty());
    EXPECT_TRUE(listener.mReceived.empty());
}

TEST_F(CallbackTest, CallbacksComeFromTheSizeClassPoolThatFitsThem) {
    Listener listener;
    FunctionBase* function = new Function1<float>(&TakeFloat);
    FunctionBase* method = new Method1<Listener, float>(&listener, &Listener::Take);
    ASSERT_NE(function, nullptr);
    ASSERT_NE(method, nullptr);
    EXPECT_TRUE(InPool(MemoryPool::FindPoolForSize(sizeof(Function1<float>)), function));
    EXPECT_TRUE(InPool(MemoryPool::FindPoolForSize(sizeof(Method1<Listener, float>)), method));

    // Owned by a list, deleted through the base, back to their pools.
    LinkedList<FunctionBase, 0> list;
    list.AddTail(function);
    list.AddTail(method);
    list.DeleteAll();
    EXPECT_EQ(list.GetCount(), 0);

    FunctionBase* forward = new PropertyKeyFunction(nullptr, Symbol("key"));
    ASSERT_NE(forward, nullptr);
    delete forward;
}
