#include "meta/IntrinsicTypes.h"

#include "core/memory/EngineHeap.h"
#include "meta/DebugString.h"
#include "meta/EnumBase.h"
#include "meta/Flags.h"
#include "meta/IntrinsicEquivalence.h"
#include "meta/IntrinsicSerialize.h"
#include "meta/IntrinsicText.h"
#include "meta/MathTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaComparison.h"
#include "meta/MetaConversion.h"
#include "meta/MetaInterpolation.h"

#include <cstring>

namespace {

constexpr std::uint32_t kNumberFlags = kMetaClassNoSizeBlock | kMetaClassSetOnly4;

// The operations every number type with comparison and arithmetic registers: equivalence,
// checksum, comparison and arithmetic, after the ones the caller installs first.
template <class T> void AddNumberOperations(MetaClassBuilder<T>& b) {
    b.template Operation<eMetaOpObjectState>(&Intrinsic::MetaOperation_ObjectState<T>);
    b.template Operation<eMetaOpEquivalence>(&Intrinsic::MetaOperation_Equivalence<T>);
    b.template Operation<eMetaOpComparison>(&Intrinsic::MetaOperation_Comparison<T>);
    b.template Operation<eMetaOpArithmetic>(&Intrinsic::MetaOperation_Arithmetic<T>);
}

} // namespace

// Operations are installed in the order of the start-up steps: serialise, to text, from text,
// 14, checksum, equivalence, interpolation, conversion, comparison, arithmetic.

void MetaClassRegistration<bool>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<bool> b(description);
    b.Flags(kNumberFlags);
    b.Operation<eMetaOpSerialize>(&Intrinsic::MetaOperation_Serialize<bool>);
    b.Operation<eMetaOpToString>(&Intrinsic::MetaOperation_ToString<bool>);
    b.Operation<eMetaOpFromString>(&Intrinsic::MetaOperation_FromString<bool>);
    b.Operation<eMetaOpReserved14>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpObjectState>(&Intrinsic::MetaOperation_ObjectState<bool>);
    b.Operation<eMetaOpEquivalence>(&Intrinsic::MetaOperation_Equivalence<bool>);
    b.Operation<eMetaOpInterpolate>(&Intrinsic::MetaOperation_Interpolate<bool>);
}

void MetaClassRegistration<char>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<char> b(description);
    b.Flags(kNumberFlags);
    b.Operation<eMetaOpSerialize>(&Intrinsic::MetaOperation_Serialize<char>);
    AddNumberOperations(b);
}

void MetaClassRegistration<unsigned char>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<unsigned char> b(description);
    b.Flags(kNumberFlags);
    b.Operation<eMetaOpSerialize>(&Intrinsic::MetaOperation_Serialize<unsigned char>);
    b.Operation<eMetaOpToString>(&Intrinsic::MetaOperation_ToString<unsigned char>);
    AddNumberOperations(b);
}

void MetaClassRegistration<short>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<short> b(description);
    b.Flags(kNumberFlags);
    b.Operation<eMetaOpSerialize>(&Intrinsic::MetaOperation_Serialize<short>);
    AddNumberOperations(b);
}

void MetaClassRegistration<unsigned short>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<unsigned short> b(description);
    b.Flags(kNumberFlags);
    b.Operation<eMetaOpSerialize>(&Intrinsic::MetaOperation_Serialize<unsigned short>);
    b.Operation<eMetaOpToString>(&Intrinsic::MetaOperation_ToString<unsigned short>);
    AddNumberOperations(b);
}

void MetaClassRegistration<int>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<int> b(description);
    b.Flags(kNumberFlags);
    b.Operation<eMetaOpSerialize>(&Intrinsic::MetaOperation_Serialize<int>);
    b.Operation<eMetaOpToString>(&Intrinsic::MetaOperation_ToString<int>);
    b.Operation<eMetaOpFromString>(&Intrinsic::MetaOperation_FromString<int>);
    b.Operation<eMetaOpReserved14>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpObjectState>(&Intrinsic::MetaOperation_ObjectState<int>);
    b.Operation<eMetaOpEquivalence>(&Intrinsic::MetaOperation_Equivalence<int>);
    b.Operation<eMetaOpInterpolate>(&Intrinsic::MetaOperation_Interpolate<int>);
    b.Operation<eMetaOpConvertFrom>(&Intrinsic::MetaOperation_ConvertFrom<int>);
    b.Operation<eMetaOpComparison>(&Intrinsic::MetaOperation_Comparison<int>);
    b.Operation<eMetaOpArithmetic>(&Intrinsic::MetaOperation_Arithmetic<int>);
}

// Text only: no equivalence (the default compares the bytes), checksum, comparison or arithmetic.
void MetaClassRegistration<unsigned int>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<unsigned int> b(description);
    b.Flags(kNumberFlags);
    b.Operation<eMetaOpSerialize>(&Intrinsic::MetaOperation_Serialize<unsigned int>);
    b.Operation<eMetaOpToString>(&Intrinsic::MetaOperation_ToString<unsigned int>);
    b.Operation<eMetaOpFromString>(&Intrinsic::MetaOperation_FromString<unsigned int>);
}

void MetaClassRegistration<long32>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<long32> b(description);
    b.Flags(kNumberFlags);
    b.Operation<eMetaOpSerialize>(&Intrinsic::MetaOperation_Serialize<long32>);
    b.Operation<eMetaOpToString>(&Intrinsic::MetaOperation_ToString<long32>);
    AddNumberOperations(b);
}

void MetaClassRegistration<ulong32>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<ulong32> b(description);
    b.Flags(kNumberFlags);
    b.Operation<eMetaOpSerialize>(&Intrinsic::MetaOperation_Serialize<ulong32>);
    b.Operation<eMetaOpToString>(&Intrinsic::MetaOperation_ToString<ulong32>);
    b.Operation<eMetaOpFromString>(&Intrinsic::MetaOperation_FromString<ulong32>);
    b.Operation<eMetaOpObjectState>(&Intrinsic::MetaOperation_ObjectState<ulong32>);
    b.Operation<eMetaOpEquivalence>(&Intrinsic::MetaOperation_Equivalence<ulong32>);
    b.Operation<eMetaOpInterpolate>(&Intrinsic::MetaOperation_Interpolate<ulong32>);
    b.Operation<eMetaOpConvertFrom>(&Intrinsic::MetaOperation_ConvertFrom<ulong32>);
    b.Operation<eMetaOpComparison>(&Intrinsic::MetaOperation_Comparison<ulong32>);
    b.Operation<eMetaOpArithmetic>(&Intrinsic::MetaOperation_Arithmetic<ulong32>);
}

void MetaClassRegistration<std::uint64_t>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<std::uint64_t> b(description);
    b.Flags(kNumberFlags);
    b.Operation<eMetaOpSerialize>(&Intrinsic::MetaOperation_Serialize<std::uint64_t>);
    b.Operation<eMetaOpToString>(&Intrinsic::MetaOperation_ToString<std::uint64_t>);
    b.Operation<eMetaOpFromString>(&Intrinsic::MetaOperation_FromString<std::uint64_t>);
    b.Operation<eMetaOpObjectState>(&Intrinsic::MetaOperation_ObjectState<std::uint64_t>);
}

void MetaClassRegistration<float>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<float> b(description);
    b.Flags(kNumberFlags);
    b.Operation<eMetaOpSerialize>(&Intrinsic::MetaOperation_Serialize<float>);
    b.Operation<eMetaOpToString>(&Intrinsic::MetaOperation_ToString<float>);
    b.Operation<eMetaOpFromString>(&Intrinsic::MetaOperation_FromString<float>);
    b.Operation<eMetaOpReserved14>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpObjectState>(&Intrinsic::MetaOperation_ObjectState<float>);
    b.Operation<eMetaOpEquivalence>(&Intrinsic::MetaOperation_Equivalence<float>);
    b.Operation<eMetaOpInterpolate>(&Intrinsic::MetaOperation_Interpolate<float>);
    b.Operation<eMetaOpComparison>(&Intrinsic::MetaOperation_Comparison<float>);
    b.Operation<eMetaOpArithmetic>(&Intrinsic::MetaOperation_Arithmetic<float>);
}

void MetaClassRegistration<double>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<double> b(description);
    b.Flags(kNumberFlags);
    b.Operation<eMetaOpSerialize>(&Intrinsic::MetaOperation_Serialize<double>);
    AddNumberOperations(b);
}

void MetaClassRegistration<String>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<String> b(description);
    b.Flags(kMetaClassSetOnly4);
    b.Operation<eMetaOpSerialize>(&Intrinsic::MetaOperation_Serialize<String>);
    b.Operation<eMetaOpToString>(&Intrinsic::MetaOperation_ToString<String>);
    b.Operation<eMetaOpFromString>(&Intrinsic::MetaOperation_FromString<String>);
    b.Operation<eMetaOpObjectState>(&Intrinsic::MetaOperation_ObjectState<String>);
    b.Operation<eMetaOpEquivalence>(&Intrinsic::MetaOperation_Equivalence<String>);
    b.Operation<eMetaOpInterpolate>(&Intrinsic::MetaOperation_Interpolate<String>);
    b.Operation<eMetaOpConvertFrom>(&Intrinsic::MetaOperation_ConvertFrom<String>);
}

// No preset flags: a DebugString member is blocked. Its equivalence compares the texts, as
// String's does; the default would compare the string objects' bytes.
void DebugString::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DebugString> b(description);
    b.Operation<eMetaOpSerialize>(&Intrinsic::MetaOperation_Serialize<DebugString>);
    b.Operation<eMetaOpToString>(&Intrinsic::MetaOperation_ToString<DebugString>);
    b.Operation<eMetaOpFromString>(&Intrinsic::MetaOperation_FromString<DebugString>);
    b.Operation<eMetaOpObjectState>(&Intrinsic::MetaOperation_ObjectState<DebugString>);
    b.Operation<eMetaOpEquivalence>(&Intrinsic::MetaOperation_Equivalence<DebugString>);
    b.Operation<eMetaOpConvertFrom>(&Intrinsic::MetaOperation_ConvertFrom<DebugString>);
}

void MetaClassRegistration<Symbol>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Symbol> b(description);
    b.Flags(kMetaClassNoSizeBlock | kMetaClassNoSizeCheck);
    b.Member<&Symbol::mCrc64>("mCrc64");
    b.Operation<eMetaOpEquivalence>(&Intrinsic::MetaOperation_Equivalence<Symbol>);
    b.Operation<eMetaOpConvertFrom>(&Intrinsic::MetaOperation_ConvertFrom<Symbol>);
    b.Operation<eMetaOpToString>(&Intrinsic::MetaOperation_ToString<Symbol>);
    b.Operation<eMetaOpFromString>(&Intrinsic::MetaOperation_FromString<Symbol>);
    b.Operation<eMetaOpSerialize>(&Intrinsic::MetaOperation_Serialize<Symbol>);
}

void Flags::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Flags> b(description);
    b.Flags(kMetaClassNoSizeBlock);
    b.Member<&Flags::mFlags, int>("mFlags");
    b.Operation<eMetaOpConvertFrom>(&Intrinsic::MetaOperation_ConvertFrom<Flags>);
    b.Operation<eMetaOpReserved4>(&Meta::MetaOperation_Succeed);
}

void EnumBase::RegisterMetaClass(MetaClassDescription* description) {
    description->mFlags |= kMetaClassNotSerialized | kMetaClassSetOnly20;
}

namespace {

// A line record is plain bytes that only its TextBuffer constructs, so its entries work on the
// bytes: a new record is all zero, a copy copies the record.
void* NewLine() {
    void* memory = EngineHeap::Alloc(sizeof(TextBuffer::Line));
    if (memory != nullptr)
        std::memset(memory, 0, sizeof(TextBuffer::Line));
    return memory;
}
void DeleteLine(void* line) {
    EngineHeap::Free(line);
}
void ConstructLine(void* memory) {
    if (memory != nullptr)
        std::memset(memory, 0, sizeof(TextBuffer::Line));
}
void CopyConstructLine(void* memory, const void* source) {
    if (memory != nullptr && source != nullptr)
        std::memcpy(memory, source, sizeof(TextBuffer::Line));
}
void DestroyLine(void*) {}

constexpr MetaTypedEntries kLineEntries = {&NewLine,           &DeleteLine,  &ConstructLine,
                                           &CopyConstructLine, &DestroyLine, nullptr};

} // namespace

void MetaClassRegistration<TextBuffer::Line>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<TextBuffer::Line> b(description);
    b.TypedEntries(&kLineEntries);
    // The record's first field, a 32-bit length kept as bytes.
    b.MemberAt<int, 0>("mLength");
}
