#pragma once

#include "meta/MetaOperation.h"

#include <cstdint>

// Operations eMetaOpComparison (comparison) and 42 (arithmetic), which the logic groups request. Only the
// number types register them; every other type gets a warning, once per type and operation.
namespace Meta {

// User data of operation eMetaOpComparison. The three results are all written by a registered comparison.
struct Comparison {
    bool mbEqual = false;
    bool mbGreater = false;
    bool mbLess = false;
    const void* mpOther = nullptr;
};

enum ArithmeticOperation : std::int32_t {
    eArithmeticAdd = 0,
    eArithmeticSubtract = 1,
};

// User data of operation eMetaOpArithmetic: result := object + other (add) or object - other (subtract), the
// result being a value of the object's type. Any other operation leaves the result untouched.
struct Arithmetic {
    std::int32_t mOperation = eArithmeticAdd;
    const void* mpOther = nullptr;
    void* mpResult = nullptr;
};

} // namespace Meta

// The defaults of operations eMetaOpComparison and eMetaOpArithmetic: write "Need to implement MetaOperation_Comparison
// for
// \"<type>\"" (respectively MetaOperation_Arithmetic) to the console the first time a type is
// met, and return 0 with the user data untouched.
MetaOpResult DefaultComparisonMetaOp(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                     void* userData);
MetaOpResult DefaultArithmeticMetaOp(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                     void* userData);

// Comparison and arithmetic of the number types T = char, unsigned char, short, unsigned short,
// int, long32, ulong32, float and double. Integers compare signed or unsigned as their type is,
// and sums wrap at the type's width; floating-point comparisons with a NaN are all false.
namespace Intrinsic {
template <class T>
MetaOpResult MetaOperation_Comparison(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                      void* userData);
template <class T>
MetaOpResult MetaOperation_Arithmetic(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                      void* userData);
} // namespace Intrinsic
