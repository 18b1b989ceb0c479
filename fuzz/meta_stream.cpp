// Meta stream files: any bytes opened as a stream through a memory file system, then read as
// a small registered type (Vector2, looked up in the class table), a string and a section, as
// a serialiser would. What was read is written to a new stream and must read back the same.
#include "core/String.h"
#include "core/math/Vector2.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaStream.h"
#include "testsupport/MemoryFileSystem.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Contents {
    bool mbHasVector2 = false;
    float mX = 0.0f;
    float mY = 0.0f;
    String mText;
    std::uint32_t mInner = 0;
    std::uint8_t mTail[8] = {};
};

void Read(MetaStream& stream, Contents& contents) {
    contents.mbHasVector2 = stream.FindClassEntry(GetMetaClassDescription<Vector2>()) != nullptr;
    stream.ReadData(&contents.mX, 4);
    stream.ReadData(&contents.mY, 4);
    stream.SerializeString(contents.mText);
    stream.BeginBlock();
    stream.ReadData(&contents.mInner, 4);
    stream.SkipToBlockEnd();
    stream.EndBlock();
    stream.Advance(3);
    stream.Seek(2, 1);
    stream.ReadData(contents.mTail, sizeof contents.mTail);
}

void Write(MetaStream& stream, Contents& contents) {
    if (contents.mbHasVector2)
        stream.AddClassEntry(*GetMetaClassDescription<Vector2>()->GetVersionInfo());
    stream.WriteData(&contents.mX, 4);
    stream.WriteData(&contents.mY, 4);
    stream.SerializeString(contents.mText);
    stream.BeginBlock();
    stream.WriteData(&contents.mInner, 4);
    stream.EndBlock();
    const std::uint8_t gap[5] = {};
    stream.WriteData(gap, 5);
    stream.WriteData(contents.mTail, sizeof contents.mTail);
}

bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFileSystem* fileSystem = new MemoryFileSystem();
    fileSystem->mFiles.clear();
    fileSystem->mFiles["in.bin"] = std::string(reinterpret_cast<const char*>(data), size);

    Contents read;
    {
        MetaStream stream;
        if (!stream.Open("in.bin", MetaStream::eModeRead))
            return 0;
        Read(stream, read);
    }

    MetaStream out;
    if (!out.Open("mem/out.bin", MetaStream::eModeWrite))
        std::abort();
    Write(out, read);
    if (!out.Close() || fileSystem->mFiles.count("out.bin") != 1)
        std::abort();

    Contents again;
    MetaStream back;
    if (!back.Open("out.bin", MetaStream::eModeRead))
        std::abort();
    Read(back, again);
    if (back.GetErrorFlags() != 0 || again.mbHasVector2 != read.mbHasVector2 || !SameBits(again.mX, read.mX) ||
        !SameBits(again.mY, read.mY) || again.mText != read.mText || again.mInner != read.mInner ||
        std::memcmp(again.mTail, read.mTail, sizeof read.mTail) != 0)
        std::abort();
    return 0;
}
