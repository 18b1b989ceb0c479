// Skeleton files: any bytes, after a header whose class table lists the current layouts, are read
// as a skeleton, as an "skl" file is. Whatever was read gets its homogenous data, an instance of
// nodes below a parent node, one pose in which every joint blends towards its rest place from a
// stand-in mixer, and its skinning matrices. Every joint must hang below the instance's root
// within as many steps as there are joints, whatever parent indices the file names.
#include "animation/ComputedValue.h"
#include "animation/SkeletonInstance.h"
#include "animation/TransformType.h"
#include "meta/MetaHooks.h"
#include "record_stream_support.h"
#include "skeleton_file_support.h"
#include "testsupport/StreamTestFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Answers the joint's rest place at half weight, in place of a joint's mixer.
class RestMix : public AnimationValueInterfaceBase {
public:
    explicit RestMix(const Transform& rest) : mRest(rest) {}
    MetaClassDescription* GetValueType() override { return ::GetMetaClassDescription<Transform>(); }
    void ComputeValue(void* result, float /*time*/, float /*weight*/) override {
        auto* record = static_cast<ComputedValue<Transform>*>(result);
        record->mValue = mRest;
        record->mTransContribution = 0.5f;
        record->mRotContribution = 0.5f;
    }
    Transform mRest;
};

// Enough joints to walk every parent rule; more only cost time.
constexpr int kMaxJoints = 512;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static HintedMemoryFileSystem* fileSystem = [] {
        RegisterMetaTypes();
        return new HintedMemoryFileSystem();
    }();
    static const std::vector<StreamClass> classes = [] {
        Skeleton full = SkeletonFileFuzz::FullSkeleton();
        return RecordStream::Write(full).mClasses;
    }();

    fileSystem->mFiles["in.skl"] = StreamFile(classes, std::string(reinterpret_cast<const char*>(data), size));
    Skeleton skeleton;
    RecordStream::Read(skeleton, "in.skl");
    if (skeleton.mEntries.GetSize() > kMaxJoints)
        return 0;
    skeleton.ComputeHomogenousInfo();

    Ptr<Node> parent = Node::Create();
    if (!parent)
        std::abort();
    SkeletonInstance* instance = SkeletonInstance::Create(skeleton, Ptr<Agent>(), parent, Handle<Skeleton>());
    if (instance == nullptr || instance->GetJointCount() != skeleton.mEntries.GetSize())
        std::abort();
    for (SklNodeData& record : instance->mNodes) {
        const Node* node = record.mpNode.Get();
        int steps = 0;
        while (node != nullptr && node != instance->GetRootNode() && steps <= instance->GetJointCount()) {
            node = node->mpParent;
            ++steps;
        }
        if (node != instance->GetRootNode())
            std::abort();
        record.mpMixer = new RestMix(record.mRestXform);
    }
    instance->UpdatePose(false, false);
    std::vector<Matrix4> matrices(static_cast<std::size_t>(instance->GetJointCount()) + 1);
    if (instance->ComputeSkinningMatrices(matrices.data(), static_cast<int>(matrices.size())) !=
        instance->GetJointCount())
        std::abort();
    delete instance;
    return 0;
}
