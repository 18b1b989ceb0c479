#include "meta/MathTypes.h"

#include "core/String.h"
#include "meta/IntrinsicSerialize.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaInterpolation.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>

namespace {

constexpr std::uint32_t kMathFlags = kMetaClassNoSizeBlock | kMetaClassSetOnly4;

// Each component with atof from the rest of the text; the text is then dropped through the next
// ',' (when there is none, nothing is dropped, so later components repeat the last number).
template <std::size_t kCount> void ParseComponents(const String& text, float* (&components)[kCount]) {
    std::size_t position = 0;
    for (float* component : components) {
        *component = static_cast<float>(String::ParseFloat(text.c_str() + position));
        const std::size_t comma = text.find(',', position);
        if (comma != String::npos)
            position = comma + 1;
    }
}

String JoinComponents(std::initializer_list<float> components) {
    String text;
    for (float component : components) {
        if (!text.empty())
            text += ',';
        text += String(component);
    }
    return text;
}

// The equivalence record when the call is usable, else null (and the result is 0).
Meta::Equivalence* EquivalenceOf(void* object, void* userData) {
    auto* equivalence = static_cast<Meta::Equivalence*>(userData);
    if (object == nullptr || equivalence == nullptr || equivalence->mpOther == nullptr)
        return nullptr;
    return equivalence;
}

MetaOpResult Vector2Equivalence(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    Meta::Equivalence* equivalence = EquivalenceOf(object, userData);
    if (equivalence == nullptr)
        return eMetaOp_Fail;
    const Vector2 d = *static_cast<const Vector2*>(object) - *static_cast<const Vector2*>(equivalence->mpOther);
    equivalence->mbEqual = Dot(d, d) < 1e-6f;
    return eMetaOp_Succeed;
}

MetaOpResult Vector3Equivalence(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    Meta::Equivalence* equivalence = EquivalenceOf(object, userData);
    if (equivalence == nullptr)
        return eMetaOp_Fail;
    const Vector3 d = *static_cast<const Vector3*>(object) - *static_cast<const Vector3*>(equivalence->mpOther);
    equivalence->mbEqual = LengthSquared(d) < 1e-8f;
    return eMetaOp_Succeed;
}

MetaOpResult QuaternionEquivalence(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    Meta::Equivalence* equivalence = EquivalenceOf(object, userData);
    if (equivalence == nullptr)
        return eMetaOp_Fail;
    equivalence->mbEqual =
        *static_cast<const Quaternion*>(object) == *static_cast<const Quaternion*>(equivalence->mpOther);
    return eMetaOp_Succeed;
}

// Radii and both angles each within 1e-6, inclusive.
MetaOpResult PolarEquivalence(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    Meta::Equivalence* equivalence = EquivalenceOf(object, userData);
    if (equivalence == nullptr)
        return eMetaOp_Fail;
    const Polar& a = *static_cast<const Polar*>(object);
    const Polar& b = *static_cast<const Polar*>(equivalence->mpOther);
    constexpr float kTolerance = 1e-6f;
    equivalence->mbEqual = std::fabs(a.mR - b.mR) <= kTolerance && std::fabs(a.mTheta - b.mTheta) <= kTolerance &&
                           std::fabs(a.mPhi - b.mPhi) <= kTolerance;
    return eMetaOp_Succeed;
}

MetaOpResult Vector3ToString(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* out = static_cast<String*>(userData);
    if (object == nullptr || out == nullptr)
        return eMetaOp_Fail;
    const Vector3& v = *static_cast<const Vector3*>(object);
    *out = JoinComponents({v.x, v.y, v.z});
    return eMetaOp_Succeed;
}

MetaOpResult Vector3FromString(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    const auto* text = static_cast<const String*>(userData);
    if (object == nullptr || text == nullptr)
        return eMetaOp_Fail;
    Vector3& v = *static_cast<Vector3*>(object);
    float* components[] = {&v.x, &v.y, &v.z};
    ParseComponents(*text, components);
    return eMetaOp_Succeed;
}

MetaOpResult QuaternionToString(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* out = static_cast<String*>(userData);
    if (object == nullptr || out == nullptr)
        return eMetaOp_Fail;
    const Quaternion& q = *static_cast<const Quaternion*>(object);
    *out = JoinComponents({q.x, q.y, q.z, q.w});
    return eMetaOp_Succeed;
}

MetaOpResult QuaternionFromString(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    const auto* text = static_cast<const String*>(userData);
    if (object == nullptr || text == nullptr)
        return eMetaOp_Fail;
    Quaternion& q = *static_cast<Quaternion*>(object);
    float* components[] = {&q.x, &q.y, &q.z, &q.w};
    ParseComponents(*text, components);
    return eMetaOp_Succeed;
}

} // namespace

void MetaClassRegistration<Vector2>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Vector2> b(description);
    b.Flags(kMathFlags);
    b.Member<&Vector2::x>("x");
    b.Member<&Vector2::y>("y");
    b.Operation<eMetaOpEquivalence>(&Vector2Equivalence);
}

void MetaClassRegistration<Vector3>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Vector3> b(description);
    b.Flags(kMathFlags);
    b.Operation<eMetaOpSerialize>(&Intrinsic::MetaOperation_Serialize<Vector3>);
    b.Member<&Vector3::x>("x");
    b.Member<&Vector3::y>("y");
    b.Member<&Vector3::z>("z");
    b.Operation<eMetaOpToString>(&Vector3ToString);
    b.Operation<eMetaOpFromString>(&Vector3FromString);
    b.Operation<eMetaOpEquivalence>(&Vector3Equivalence);
    b.Operation<eMetaOpInterpolate>(&Intrinsic::MetaOperation_Interpolate<Vector3>);
}

void MetaClassRegistration<Quaternion>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Quaternion> b(description);
    b.Flags(kMathFlags);
    b.Operation<eMetaOpSerialize>(&Intrinsic::MetaOperation_Serialize<Quaternion>);
    b.Member<&Quaternion::x>("x");
    b.Member<&Quaternion::y>("y");
    b.Member<&Quaternion::z>("z");
    b.Member<&Quaternion::w>("w");
    b.Operation<eMetaOpToString>(&QuaternionToString);
    b.Operation<eMetaOpFromString>(&QuaternionFromString);
    b.Operation<eMetaOpEquivalence>(&QuaternionEquivalence);
    b.Operation<eMetaOpInterpolate>(&Intrinsic::MetaOperation_Interpolate<Quaternion>);
}

void MetaClassRegistration<Polar>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Polar> b(description);
    b.Member<&Polar::mR>("mR");
    b.Member<&Polar::mTheta>("mTheta");
    b.Member<&Polar::mPhi>("mPhi");
    b.Operation<eMetaOpEquivalence>(&PolarEquivalence);
}

void MetaClassRegistration<Rect>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Rect> b(description);
    b.Flags(kMetaClassNoSizeBlock);
    b.Member<&Rect::left>("left");
    b.Member<&Rect::right>("right");
    b.Member<&Rect::top>("top");
    b.Member<&Rect::bottom>("bottom");
}
