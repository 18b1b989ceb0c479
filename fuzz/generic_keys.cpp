// Generic compressed keys read from any bytes (see compressed_keys_support.h) as a float, bool,
// Vector3, Quaternion, Color, String or vertex-position track, evaluated at times forward and
// back, copied through the type's description and destroyed. The sanitizers watch the arrays
// taken from the data buffer or the heap and who frees them.
#include "animation/CompressedKeys.h"
#include "animation/Z4VertexBufferSample.h"
#include "compressed_keys_support.h"
#include "core/String.h"
#include "meta/MathTypes.h"

#include <cstdint>

namespace {

template <class T> void Run(const CompressedKeysFuzz::Input& input) {
    CompressedKeysFuzz::Loader loader;
    CompressedKeys<T> keys;
    loader.Load(keys, input);
    for (float time : CompressedKeysFuzz::Times()) {
        ComputedValue<T> record;
        keys.ComputeValue(&record, time, 1.0f);
    }
    MetaClassDescription* description = keys.GetMetaClassDescription();
    void* copy = description->New();
    if (copy == nullptr)
        return;
    description->Destroy(copy);
    description->CopyConstruct(copy, &keys);
    ComputedValue<T> record;
    static_cast<CompressedKeys<T>*>(copy)->ComputeValue(&record, 0.5f, 1.0f);
    description->Delete(copy);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ConsoleRecorder console;
    const CompressedKeysFuzz::Input input = CompressedKeysFuzz::Split(data, size);
    switch (input.mKind % 7) {
    case 0:
        Run<float>(input);
        break;
    case 1:
        Run<bool>(input);
        break;
    case 2:
        Run<Vector3>(input);
        break;
    case 3:
        Run<Quaternion>(input);
        break;
    case 4:
        Run<Color>(input);
        break;
    case 5:
        Run<String>(input);
        break;
    default:
        Run<Z4VertexBufferSample<Z4PositionSampleData, Z4HeapAllocator>>(input);
        break;
    }
    return 0;
}
