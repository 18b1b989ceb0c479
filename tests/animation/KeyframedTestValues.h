#pragma once

// Distinct key values, empty results and comparisons for every value type of keyed values this
// library holds, for typed suites. Handles need an object cache (KeyedTypeFixture makes one).
#include "AnimationTestSupport.h"
#include "animation/ComputedValue.h"
#include "animation/KeyframedValue.h"
#include "animation/PhonemeKey.h"
#include "animation/ScriptEnum.h"
#include "animation/TransformType.h"
#include "core/String.h"
#include "core/math/Color.h"
#include "core/math/Quaternion.h"
#include "core/math/Transform.h"
#include "meta/ColorType.h"
#include "meta/MathTypes.h"
#include "render/Z4Texture.h"
#include "resources/Handle.h"
#include "resources/ObjCacheMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using TextureHandle = Handle<Z4Texture>;

// Values of T: A, B and C differ from each other and from the empty result; Empty(additive) is
// what a keyed value without keys gives.
template <class T> struct KeyValues;

template <> struct KeyValues<bool> {
    static bool A() { return true; }
    static bool B() { return false; }
    static bool C() { return true; }
    static bool Empty(bool) { return false; }
    static bool Equal(bool a, bool b) { return a == b; }
};
template <> struct KeyValues<int> {
    static int A() { return 12; }
    static int B() { return -40; }
    static int C() { return 7; }
    static int Empty(bool) { return 0; }
    static bool Equal(int a, int b) { return a == b; }
};
template <> struct KeyValues<float> {
    static float A() { return 1.5f; }
    static float B() { return -8.0f; }
    static float C() { return 30.25f; }
    static float Empty(bool) { return 0.0f; }
    static bool Equal(float a, float b) { return a == b; }
};
template <> struct KeyValues<Color> {
    static Color A() { return {0.25f, 0.5f, 0.75f, 1.0f}; }
    static Color B() { return {1.0f, 0.0f, 0.5f, 0.5f}; }
    static Color C() { return {0.0f, 0.125f, 1.0f, 0.0f}; }
    static Color Empty(bool) { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static bool Equal(const Color& a, const Color& b) { return a == b; }
};
template <> struct KeyValues<Vector3> {
    static Vector3 A() { return {1.0f, 2.0f, 3.0f}; }
    static Vector3 B() { return {-4.0f, 0.5f, 10.0f}; }
    static Vector3 C() { return {7.0f, -7.0f, 0.0f}; }
    static Vector3 Empty(bool) { return {}; }
    static bool Equal(const Vector3& a, const Vector3& b) { return a == b; }
};
template <> struct KeyValues<Quaternion> {
    static Quaternion Euler(float x, float y, float z) {
        Quaternion q;
        q.SetEuler(x, y, z);
        return q;
    }
    static Quaternion A() { return Euler(0.1f, 0.2f, 0.3f); }
    static Quaternion B() { return Euler(-0.5f, 1.0f, 0.0f); }
    static Quaternion C() { return Euler(0.0f, 0.0f, 2.0f); }
    static Quaternion Empty(bool additive) {
        return additive ? Quaternion::Identity : Quaternion(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // Curves end in a normalisation, which may move a unit key by a rounding step.
    static bool Equal(const Quaternion& a, const Quaternion& b) {
        return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f && std::fabs(a.z - b.z) <= 1e-6f &&
               std::fabs(a.w - b.w) <= 1e-6f;
    }
};
template <> struct KeyValues<Transform> {
    static Transform A() { return {KeyValues<Quaternion>::A(), KeyValues<Vector3>::A()}; }
    static Transform B() { return {KeyValues<Quaternion>::B(), KeyValues<Vector3>::B()}; }
    static Transform C() { return {KeyValues<Quaternion>::C(), KeyValues<Vector3>::C()}; }
    static Transform Empty(bool additive) { return {KeyValues<Quaternion>::Empty(additive), Vector3()}; }
    static bool Equal(const Transform& a, const Transform& b) {
        return KeyValues<Quaternion>::Equal(a.mRot, b.mRot) && a.mTrans == b.mTrans;
    }
};
template <> struct KeyValues<String> {
    static String A() { return String("first"); }
    static String B() { return String("second"); }
    static String C() { return String("third"); }
    static String Empty(bool) { return String(); }
    static bool Equal(const String& a, const String& b) { return a == b; }
};
template <> struct KeyValues<ScriptEnum> {
    static ScriptEnum Make(const char* text) {
        ScriptEnum value;
        value.mCurValue = text;
        return value;
    }
    static ScriptEnum A() { return Make("eHappy"); }
    static ScriptEnum B() { return Make("eSad"); }
    static ScriptEnum C() { return Make("eAngry"); }
    static ScriptEnum Empty(bool) { return {}; }
    static bool Equal(const ScriptEnum& a, const ScriptEnum& b) { return a == b; }
};
template <> struct KeyValues<PhonemeKey> {
    static PhonemeKey Make(const char* name, float hold) {
        PhonemeKey key;
        key.mPhoneme = Symbol(name);
        key.mFadeInTime = 0.1f;
        key.mHoldTime = hold;
        key.mFadeOutTime = 0.2f;
        key.mTargetContribution = 0.5f;
        return key;
    }
    static PhonemeKey A() { return Make("AI", 0.5f); }
    static PhonemeKey B() { return Make("E", 1.0f); }
    static PhonemeKey C() { return Make("MBP", 0.25f); }
    static PhonemeKey Empty(bool) { return PhonemeKey::GetDefault(); }
    static bool Equal(const PhonemeKey& a, const PhonemeKey& b) { return a == b; }
};
template <> struct KeyValues<TextureHandle> {
    static TextureHandle A() { return TextureHandle(String("brick.d3dtx")); }
    static TextureHandle B() { return TextureHandle(String("grass.d3dtx")); }
    static TextureHandle C() { return TextureHandle(String("sky.d3dtx")); }
    static TextureHandle Empty(bool) { return {}; }
    static bool Equal(const TextureHandle& a, const TextureHandle& b) { return a.GetObjectInfo() == b.GetObjectInfo(); }
};
template <class Sample> struct VertexKeyValues {
    static Sample A() { return MakeSample<Sample>({{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}); }
    static Sample B() { return MakeSample<Sample>({{0.0f, 0.0f, 1.0f}, {0.6f, 0.8f, 0.0f}}); }
    static Sample C() { return MakeSample<Sample>({{0.0f, -1.0f, 0.0f}, {0.0f, 0.6f, 0.8f}}); }
    static Sample Empty(bool) { return Sample(); }
    // Same vectors (shared or copied).
    static bool Equal(const Sample& a, const Sample& b) {
        if ((a.mpData.Get() == nullptr) != (b.mpData.Get() == nullptr))
            return false;
        const auto va = Vectors(a);
        const auto vb = Vectors(b);
        return va.size() == vb.size() && std::equal(va.begin(), va.end(), vb.begin());
    }
};
template <> struct KeyValues<PositionSample> : VertexKeyValues<PositionSample> {};
template <> struct KeyValues<NormalSample> : VertexKeyValues<NormalSample> {};

// Every fixture of the typed suites holds an object cache, so handles can be named.
template <class T> class KeyedTypeFixture : public testing::Test {
protected:
    ObjCacheMgr mCache;
};

using AllKeyedTypes = testing::Types<bool, int, float, Color, Vector3, Quaternion, Transform, String, ScriptEnum,
                                     PhonemeKey, TextureHandle, PositionSample, NormalSample>;

// The record's contribution (both of a transform's).
template <class T> bool HasContribution(const ComputedValue<T>& record, float contribution) {
    return record.mContribution == contribution;
}
inline bool HasContribution(const ComputedValue<Transform>& record, float contribution) {
    return record.mTransContribution == contribution && record.mRotContribution == contribution;
}
template <class T> void SetContribution(ComputedValue<T>& record, float contribution) {
    SetComputedContribution(record, contribution);
}

// Appends a key with a time, mode and value and derives the reciprocals.
template <class T>
void AddKeys(KeyframedValue<T>& value, std::initializer_list<std::pair<float, T>> keys, std::int32_t mode) {
    for (const auto& [time, sample] : keys)
        AddKey(value, time, mode, sample);
    value.ComputeRecipTimes();
}
