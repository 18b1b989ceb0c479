// Writes the seed corpus of the animation_file fuzz target: bodies of every version holding a
// constant float, a constant rotation and two keyed values, with names stored plain or packed,
// one with a data buffer, an empty one, the writer's own form and files naming a mixer.
// Usage: animation_file_seeds <folder>   (fuzz/corpus/animation_file/)
#include "animation_file_support.h"
#include "seed_files.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: animation_file_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    AnimationFileFuzz::RegisterTypes();
    AnimationFileFuzz::CodedFileSystem files;
    const AnimationFileFuzz::Forms forms = AnimationFileFuzz::MakeForms();
    const std::vector<AnimationFileFuzz::StoredValue> values = {
        {GetMetaClassDescription<SingleValue<float>>(), forms.mFloat, 0x3000000, "jaw"},
        {GetMetaClassDescription<SingleQuaternionValue>(), forms.mRotation, 0x4000000, "root"},
        {GetMetaClassDescription<KeyframedValue<float>>(), forms.mKeyed, 0x10000, "blink"},
        {GetMetaClassDescription<KeyframedValue<Vector3>>(), forms.mKeyedMoves, 0x20, "brow"},
    };
    bool written = true;
    for (std::int32_t version = 0; version <= 4; ++version) {
        written &=
            WriteSeed(folder, "version" + std::to_string(version), AnimationFileFuzz::Body(version, values, false));
        if (version >= 2)
            written &=
                WriteSeed(folder, "packed" + std::to_string(version), AnimationFileFuzz::Body(version, values, true));
    }
    written &= WriteSeed(folder, "buffer", AnimationFileFuzz::Body(4, values, true, 32));
    written &= WriteSeed(folder, "empty", AnimationFileFuzz::Body(4, {}, false));
    // Files that name a mixer, an animated value that no file stores.
    const std::vector<AnimationFileFuzz::StoredValue> mixer = {
        {GetMetaClassDescription<AnimationMixer<float>>(), StoredSymbol(Symbol("jaw")) + LE32(0), 0, "jaw"}};
    for (std::int32_t version : {0, 1, 4})
        written &= WriteSeed(folder, "mixer" + std::to_string(version), AnimationFileFuzz::Body(version, mixer, false));
    written &= WriteSeed(folder, "writer", AnimationFileFuzz::Body(4, {}, false).substr(0, 28) + LE32(8) + LE32(3));
    return written ? 0 : 1;
}
