// Text from scripts and property files parsed into each value type that reads text (operation
// eMetaOpFromString), then printed (operation eMetaOpToString). A parsed integer must print and parse back to itself.
#include "meta/IntrinsicText.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/Meta.h"

#include <cstdint>
#include <cstdlib>

namespace {

template <class T> MetaOpResult Parse(T& value, const String& text) {
    return Meta::PerformOperation(&value, GetMetaClassDescription<T>(), nullptr, eMetaOpFromString,
                                  const_cast<String*>(&text));
}

template <class T> String Print(const T& value) {
    String out;
    Meta::PerformOperation(const_cast<T*>(&value), GetMetaClassDescription<T>(), nullptr, eMetaOpToString, &out);
    return out;
}

// Parse, print, parse again: the same value.
template <class T> void RoundTrip(const String& text) {
    T value{};
    if (Parse(value, text) != eMetaOp_Succeed)
        return;
    T again{};
    if (Parse(again, Print(value)) != eMetaOp_Succeed || !(again == value))
        std::abort();
}

template <class T> void ParseAndPrint(const String& text) {
    T value{};
    Parse(value, text);
    Print(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const String text(reinterpret_cast<const char*>(data), size);
    RoundTrip<int>(text);
    RoundTrip<ulong32>(text);
    ParseAndPrint<unsigned int>(text);
    ParseAndPrint<float>(text);
    ParseAndPrint<bool>(text);
    ParseAndPrint<std::uint64_t>(text);
    ParseAndPrint<Symbol>(text);
    ParseAndPrint<String>(text);
    ParseAndPrint<Vector3>(text);
    ParseAndPrint<Quaternion>(text);
    return 0;
}
