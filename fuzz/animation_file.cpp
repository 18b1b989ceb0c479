// Any bytes as the body of an animation file (after a class table listing the animation and the
// keyed layouts), read from a file whose "archive" supplies a name code for packed names. The
// loaded values are evaluated where their type is known, looked up, copied through their
// descriptions and handed to a second animation; the taker is written, and what it wrote must
// read back without error and without values. The source of a take-over must be left empty.
#include "animation/ComputedValue.h"
#include "animation_file_support.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

template <class V, class T> void Evaluate(AnimationValueInterfaceBase* value) {
    auto* typed = dynamic_cast<V*>(value);
    if (typed == nullptr)
        return;
    for (float time : {-1.0f, 0.0f, 0.25f, 1.0f, 1e6f}) {
        ComputedValue<T> record;
        typed->ComputeValue(&record, time, 1.0f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static AnimationFileFuzz::CodedFileSystem* files = [] {
        AnimationFileFuzz::RegisterTypes();
        return new AnimationFileFuzz::CodedFileSystem();
    }();
    static const std::vector<StreamClass> classes = AnimationFileFuzz::MakeForms().mClasses;

    ConsoleRecorder console;
    files->mFiles["in.anm"] = StreamFile(classes, std::string(reinterpret_cast<const char*>(data), size));
    Animation read;
    {
        MetaStream stream;
        Check(stream.Open("in.anm", MetaStream::eModeRead));
        Meta::PerformSerialize(&read, GetMetaClassDescription<Animation>(), nullptr, stream);
    }
    for (Ptr<AnimationValueInterfaceBase>& entry : read.mValues) {
        AnimationValueInterfaceBase* value = entry.Get();
        Check(value != nullptr && value->GetValueType() != nullptr);
        Evaluate<KeyframedValue<float>, float>(value);
        Evaluate<KeyframedValue<Vector3>, Vector3>(value);
        Evaluate<KeyframedValue<Quaternion>, Quaternion>(value);
        Evaluate<SingleValue<float>, float>(value);
        Evaluate<SingleVector3Value, Vector3>(value);
        Evaluate<SingleQuaternionValue, Quaternion>(value);
        Check(read.FindValue(value->mName, value->GetValueType(), value->GetTargetKind()) != nullptr);
    }
    { Animation copy(read); }
    const int count = read.mValues.GetSize();
    Animation taker(read, Animation::kTakeOver);
    Check(read.mValues.GetSize() == 0 && !read.HasValueArena() && !read.HasDataBuffer());
    Check(taker.mValues.GetSize() == count);
    read.ClearValues();

    const RecordStream::Written written = RecordStream::Write(taker);
    files->mFiles["back.anm"] = StreamFile(written.mClasses, written.mBody);
    Animation back;
    Check(RecordStream::Read(back, "back.anm"));
    Check(back.mValues.GetSize() == 0);
    return 0;
}
