// Chores, phoneme tables and textures read from meta stream bodies: any bytes, after a header
// whose class table lists the current layouts, are read as a chore, a phoneme table and a
// texture, as files holding them would be read, with an object cache in place so that handles
// and dependency lists resolve (the lists' names find no files). Each object is then copied and
// the copies destroyed first. What was read is written, read back into fresh objects and written
// again: when the first write succeeded, the two writes must be equal and the second read must
// not fail.
#include "chore_stream_support.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/StreamTestFiles.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace ChoreStreamFuzz;

namespace {

void CheckCopies(const Contents& contents) {
    auto chore = std::make_unique<Chore>(contents.mChore);
    if (chore->mResources.GetSize() != contents.mChore.mResources.GetSize())
        std::abort();
    if (contents.mChore.mDependencies.GetNames() != nullptr &&
        chore->mDependencies.GetNames() == contents.mChore.mDependencies.GetNames())
        std::abort();
    auto table = std::make_unique<PhonemeTable>(contents.mTable);
    auto texture = std::make_unique<Z4Texture>(contents.mTexture);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static HintedMemoryFileSystem* fileSystem = [] {
        RegisterTypes();
        return new HintedMemoryFileSystem();
    }();
    static const std::vector<StreamClass> classes = [] {
        ObjCacheMgr cache;
        Contents sample;
        Fill(sample);
        return Write(sample).mClasses;
    }();

    // A cache of its own per input: whatever the input made it load goes with it.
    ObjCacheMgr cache;
    {
        Contents read;
        fileSystem->mFiles["in.bin"] = StreamFile(classes, std::string(reinterpret_cast<const char*>(data), size));
        {
            MetaStream stream;
            if (!stream.Open("in.bin", MetaStream::eModeRead))
                std::abort();
            SerializeAll(read, stream);
        }
        CheckCopies(read);

        bool ok = false;
        const RecordStream::Written written = Write(read, &ok);
        if (ok) {
            fileSystem->mFiles["in.bin"] = StreamFile(written.mClasses, written.mBody);
            Contents again;
            {
                MetaStream back;
                if (!back.Open("in.bin", MetaStream::eModeRead))
                    std::abort();
                SerializeAll(again, back);
                if (back.GetErrorFlags() != 0)
                    std::abort();
            }
            if (Write(again).mBody != written.mBody)
                std::abort();
        }
    }
    return 0;
}
