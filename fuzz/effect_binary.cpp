// Compiled effects read from meta stream bodies: any bytes, after a class table listing the
// current layouts of the effect's types, are read into a Direct3D effect record through the
// default member walk (techniques, passes, program buffers, parameter and constant tables,
// render-state blocks). An effect read without error is written, read back into a fresh record
// and written again: both writes must be equal and the second read must not fail.
#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "record_stream_support.h"
#include "render/Z4EffectBinaryDataHlsl_D3D.h"
#include "testsupport/MemoryFileSystem.h"
#include "testsupport/StreamTestFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using RecordStream::Write;
using RecordStream::Written;

// Reads the file "in.bin"; true when the stream did not fail.
bool Read(Z4EffectBinaryDataHlsl_D3D& effect) {
    return RecordStream::Read(effect, "in.bin");
}

// The class table of an effect with one technique of one pass: every type the walk reads.
const std::vector<StreamClass>& EffectClasses() {
    static const std::vector<StreamClass> classes = [] {
        Z4EffectBinaryDataHlsl_D3D effect;
        Z4EffectBinaryDataCg::Pass* pass = effect.mTechniques.AddNewElement()->mPasses.AddNewElement();
        pass->mVertexParameters.AddNewElement();
        pass->mVertexConstants.AddNewElement();
        return Write(effect).mClasses;
    }();
    return classes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFileSystem* fileSystem = new MemoryFileSystem();
    fileSystem->mFiles.clear();
    const std::vector<StreamClass>& classes = EffectClasses();
    fileSystem->mFiles["in.bin"] = StreamFile(classes, std::string(reinterpret_cast<const char*>(data), size));

    Z4EffectBinaryDataHlsl_D3D read;
    if (!Read(read))
        return 0;
    const Written first = Write(read);

    fileSystem->mFiles["in.bin"] = StreamFile(first.mClasses, first.mBody);
    Z4EffectBinaryDataHlsl_D3D again;
    if (!Read(again))
        std::abort();
    if (Write(again).mBody != first.mBody)
        std::abort();
    return 0;
}
