// Writes the seed corpus of the skeleton_file fuzz target: a skeleton as the engine writes it,
// one whose first joint names a parent listed after it, one naming a parent past the last
// joint, a joint that is its own parent, two joints that are each other's parent, a joint on
// its parent's place with a zero translation scale, and an empty skeleton.
// Usage: skeleton_file_seeds <folder>   (fuzz/corpus/skeleton_file/)
#include "meta/MetaHooks.h"
#include "record_stream_support.h"
#include "seed_files.h"
#include "skeleton_file_support.h"
#include "testsupport/MemoryFileSystem.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using SkeletonFileFuzz::Joint;

std::string Body(std::vector<Skeleton::Entry> joints) {
    Skeleton skeleton;
    for (const Skeleton::Entry& joint : joints)
        skeleton.mEntries.AppendElement(joint);
    return RecordStream::Write(skeleton).mBody;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: skeleton_file_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    MemoryFileSystem files;
    RegisterMetaTypes();

    Skeleton full = SkeletonFileFuzz::FullSkeleton();
    Skeleton::Entry flat = Joint("flat", 0, Vector3());
    flat.mAnimTranslationScale = Vector3(0.0f, 1.0f, 0.0f);

    bool ok = WriteSeed(folder, "whole", RecordStream::Write(full).mBody);
    ok &= WriteSeed(folder, "parent_later",
                    Body({Joint("hand", 1, Vector3(0.0f, 0.0f, 1.0f)), Joint("arm", -1, Vector3(1.0f, 0.0f, 0.0f))}));
    ok &=
        WriteSeed(folder, "parent_past_end",
                  Body({Joint("a", -1, Vector3(1.0f, 0.0f, 0.0f)), Joint("b", 0x7FFFFFFF, Vector3(0.0f, 1.0f, 0.0f))}));
    ok &= WriteSeed(folder, "own_parent", Body({Joint("a", 0, Vector3(1.0f, 0.0f, 0.0f))}));
    ok &= WriteSeed(folder, "parent_loop",
                    Body({Joint("a", 1, Vector3(1.0f, 0.0f, 0.0f)), Joint("b", 0, Vector3(0.0f, 1.0f, 0.0f)),
                          Joint("c", 1, Vector3(0.0f, 0.0f, 1.0f))}));
    ok &= WriteSeed(
        folder, "zero_scale",
        Body({Joint("root", -1, Vector3(0.0f, 2.0f, 0.0f)), flat, Joint("tip", 1, Vector3(3.0f, 0.0f, 0.0f))}));
    ok &= WriteSeed(folder, "empty", Body({}));
    if (!ok) {
        std::fprintf(stderr, "skeleton_file_seeds: could not write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
