// Animations and the procedural animation types read from meta stream bodies: any bytes, after a
// header whose class table lists the current layouts, are read as an animation, a look-at (made
// with its value), eyes and an inverse-kinematics object, as files holding them would be read.
// The look-at and the inverse-kinematics object are then copied and the copies destroyed before
// their sources. What was read is written, read back into fresh objects and written again: the
// two writes must be equal, and the second read must not fail.
#include "animation/Animation.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaHooks.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "motion/InverseKinematics.h"
#include "motion/ProceduralEyes.h"
#include "motion/Procedural_LookAt.h"
#include "motion/Procedural_LookAt_Value.h"
#include "record_stream_support.h"
#include "testsupport/StreamTestFiles.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct Contents {
    Contents() : mpLookAt(Procedural_LookAt::Create()) {
        if (mpLookAt == nullptr)
            std::abort();
    }
    ~Contents() { GetMetaClassDescription<Procedural_LookAt>()->Delete(mpLookAt); }
    Contents(const Contents&) = delete;
    Contents& operator=(const Contents&) = delete;

    Animation mAnimation;
    Procedural_LookAt* mpLookAt;
    ProceduralEyes mEyes;
    InverseKinematics mIK;
};

using RecordStream::Serialize;

void SerializeAll(Contents& contents, MetaStream& stream) {
    Serialize(contents.mAnimation, stream);
    Serialize(*contents.mpLookAt, stream);
    Serialize(contents.mEyes, stream);
    Serialize(contents.mIK, stream);
}

// The body a write produces, and the class table it lists.
RecordStream::Written Write(Contents& contents) {
    return RecordStream::WriteWith([&](MetaStream& stream) { SerializeAll(contents, stream); });
}

void CheckCopies(const Contents& contents) {
    auto lookAt = std::make_unique<Procedural_LookAt>(*contents.mpLookAt);
    if (lookAt->GetLookAtValue() == nullptr || lookAt->GetLookAtValue()->mpOwner != lookAt.get())
        std::abort();
    auto ik = std::make_unique<InverseKinematics>(contents.mIK);
    auto eyes = std::make_unique<ProceduralEyes>(contents.mEyes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static HintedMemoryFileSystem* fileSystem = [] {
        RegisterMetaTypes();
        return new HintedMemoryFileSystem();
    }();
    // The class table of every layout the objects walk, as a written file lists it.
    static const std::vector<StreamClass> classes = [] {
        Contents sample;
        return Write(sample).mClasses;
    }();

    Contents read;
    fileSystem->mFiles["in.bin"] = StreamFile(classes, std::string(reinterpret_cast<const char*>(data), size));
    {
        MetaStream stream;
        if (!stream.Open("in.bin", MetaStream::eModeRead))
            std::abort();
        SerializeAll(read, stream);
    }
    CheckCopies(read);

    const RecordStream::Written written = Write(read);
    fileSystem->mFiles["in.bin"] = StreamFile(written.mClasses, written.mBody);
    Contents again;
    MetaStream back;
    if (!back.Open("in.bin", MetaStream::eModeRead))
        std::abort();
    SerializeAll(again, back);
    if (back.GetErrorFlags() != 0)
        std::abort();
    if (Write(again).mBody != written.mBody)
        std::abort();
    return 0;
}
