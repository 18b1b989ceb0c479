#include "meta/MetaComparison.h"

#include "core/Console.h"
#include "core/String.h"
#include "meta/IntrinsicValue.h"
#include "meta/Long32.h"
#include "meta/MetaClassDescription.h"

#include <set>
#include <type_traits>

namespace {

// Writes the message the first time it is met. The sets live until the process exits.
MetaOpResult WarnOnce(std::set<String>& warned, const char* operationName, MetaClassDescription* description) {
    String message = String("Need to implement ") + operationName + " for \"" +
                     (description != nullptr ? description->GetTypeName() : String()) + "\"";
    if (warned.insert(message).second)
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "%s\n", message.c_str());
    return eMetaOp_Fail;
}

// The sum or difference at the width of T: integers wrap (computed unsigned, where overflow is
// defined), floating-point values are rounded to T.
template <class V> V Combine(V a, V b, bool subtract) {
    if constexpr (std::is_floating_point_v<V>) {
        return subtract ? static_cast<V>(a - b) : static_cast<V>(a + b);
    } else {
        using U = std::make_unsigned_t<V>;
        const U ua = static_cast<U>(a);
        const U ub = static_cast<U>(b);
        return static_cast<V>(static_cast<U>(subtract ? ua - ub : ua + ub));
    }
}

} // namespace

MetaOpResult DefaultComparisonMetaOp(void*, MetaClassDescription* description, MetaMemberDescription*, void*) {
    static std::set<String> sWarned;
    return WarnOnce(sWarned, "MetaOperation_Comparison", description);
}

MetaOpResult DefaultArithmeticMetaOp(void*, MetaClassDescription* description, MetaMemberDescription*, void*) {
    static std::set<String> sWarned;
    return WarnOnce(sWarned, "MetaOperation_Arithmetic", description);
}

namespace Intrinsic {

template <class T>
MetaOpResult MetaOperation_Comparison(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* comparison = static_cast<Meta::Comparison*>(userData);
    if (object == nullptr || comparison == nullptr || comparison->mpOther == nullptr)
        return eMetaOp_Fail;
    const auto value = LoadIntrinsic<T>(object);
    const auto other = LoadIntrinsic<T>(comparison->mpOther);
    comparison->mbEqual = value == other;
    comparison->mbGreater = value > other;
    comparison->mbLess = value < other;
    return eMetaOp_Succeed;
}

template <class T>
MetaOpResult MetaOperation_Arithmetic(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* arithmetic = static_cast<Meta::Arithmetic*>(userData);
    if (object == nullptr || arithmetic == nullptr || arithmetic->mpOther == nullptr || arithmetic->mpResult == nullptr)
        return eMetaOp_Fail;
    if (arithmetic->mOperation != Meta::eArithmeticAdd && arithmetic->mOperation != Meta::eArithmeticSubtract)
        return eMetaOp_Succeed;
    const auto value = LoadIntrinsic<T>(object);
    const auto other = LoadIntrinsic<T>(arithmetic->mpOther);
    StoreIntrinsic<T>(arithmetic->mpResult, Combine(value, other, arithmetic->mOperation == Meta::eArithmeticSubtract));
    return eMetaOp_Succeed;
}

#define QF_COMPARISON_AND_ARITHMETIC(T)                                                                                \
    template MetaOpResult MetaOperation_Comparison<T>(void*, MetaClassDescription*, MetaMemberDescription*, void*);    \
    template MetaOpResult MetaOperation_Arithmetic<T>(void*, MetaClassDescription*, MetaMemberDescription*, void*)
QF_COMPARISON_AND_ARITHMETIC(char);
QF_COMPARISON_AND_ARITHMETIC(unsigned char);
QF_COMPARISON_AND_ARITHMETIC(short);
QF_COMPARISON_AND_ARITHMETIC(unsigned short);
QF_COMPARISON_AND_ARITHMETIC(int);
QF_COMPARISON_AND_ARITHMETIC(long32);
QF_COMPARISON_AND_ARITHMETIC(ulong32);
QF_COMPARISON_AND_ARITHMETIC(float);
QF_COMPARISON_AND_ARITHMETIC(double);
#undef QF_COMPARISON_AND_ARITHMETIC

} // namespace Intrinsic
