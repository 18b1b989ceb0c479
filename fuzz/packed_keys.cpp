// Bit-packed key streams read from any bytes (see compressed_keys_support.h): a time track with
// the Vector3, Quaternion, Transform or phoneme keys, then evaluated at times that go forward
// and back. Loading bounds every track by the keys its streams hold whole, so no evaluation may
// leave a stream failed: that would be a read past its end.
#include "animation/CompressedPhonemeKeys.h"
#include "animation/CompressedQuaternionKeys2.h"
#include "animation/CompressedTransformKeys.h"
#include "animation/CompressedVector3Keys2.h"
#include "animation/ComputedValue.h"
#include "animation/PhonemeKey.h"
#include "compressed_keys_support.h"

#include <cstdint>
#include <cstdlib>

namespace {

template <class Track, class T> void Run(const CompressedKeysFuzz::Input& input) {
    CompressedKeysFuzz::Loader loader;
    Track track;
    if (loader.Load(track, input) == eMetaOp_Fail)
        return;
    for (float time : CompressedKeysFuzz::Times()) {
        ComputedValue<T> record;
        track.ComputeValue(&record, time, 1.0f);
        if (track.mValueStream.HasFailed() || track.mTimeKeys.mBits.HasFailed())
            std::abort();
    }
    // A copy decodes as the original.
    Track copy(track);
    ComputedValue<T> record;
    copy.ComputeValue(&record, 2.0f, 1.0f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ConsoleRecorder console;
    const CompressedKeysFuzz::Input input = CompressedKeysFuzz::Split(data, size);
    switch (input.mKind % 4) {
    case 0:
        Run<CompressedVector3Keys2, Vector3>(input);
        break;
    case 1:
        Run<CompressedQuaternionKeys2, Quaternion>(input);
        break;
    case 2:
        Run<CompressedTransformKeys, Transform>(input);
        break;
    default:
        Run<CompressedPhonemeKeys, PhonemeKey>(input);
        break;
    }
    return 0;
}
