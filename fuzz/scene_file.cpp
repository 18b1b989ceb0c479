// Any bytes as a scene file, "fuzz.scene", beside a well-formed scene it may reference
// ("hall.scene") and a class set its records may name ("class.prop"). The file is loaded through
// the object cache as the engine loads a scene, and read again through a meta stream into a
// loose scene holding one record, which must keep exactly that record when the read fails. A
// loaded scene is opened, given an agent, asked to delete one, closed, opened and closed again,
// then written: a scene written without failure must read back without error. After every input
// no agent is left and the post-load queue is empty, and once the scenes are gone and the kept
// runtime sets let go the cache flushes empty with no record left behind.
#include "mounted_memory_folder.h"
#include "resources/HandleObjectInfo.h"
#include "scene/Agent.h"
#include "scene_file_support.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

// Reads a file this harness wrote; it must read without error.
void ReadBack(const std::string& bytes) {
    MemoryFileSystem files;
    files.mFiles["back.scene"] = bytes;
    Scene back;
    MetaStream stream;
    Check(stream.Open("back.scene", MetaStream::eModeRead));
    Check(Meta::PerformSerialize(&back, GetMetaClassDescription<Scene>(), nullptr, stream) != eMetaOp_Fail);
    Check(stream.GetErrorFlags() == 0);
}

void Exercise(Scene& scene) {
    scene.Open();
    Ptr<Agent> made = scene.CreateAgent("Made", Handle<PropertySet>(), Vector3(1.0f, 2.0f, 3.0f),
                                        Quaternion(0.0f, 0.0f, 0.0f, 1.0f), false);
    if (Scene::AgentInfo* first = scene.mAgentList.GetHead(); first != nullptr && first->mpAgent) {
        scene.QueueAgentForDeletion(first->mpAgent);
        scene.QueueAgentForDeletion(first->mpAgent);
    }
    scene.DestroyQueuedAgents();
    scene.Close();
    scene.Open();
    scene.Close();
    Check(Agent::GetAgentCount() == 0);

    const std::string written = SceneFileFuzz::WriteScene(scene);
    if (!written.empty())
        ReadBack(written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const MountedMemoryFolder folder = [] {
        SceneFileFuzz::RegisterTypes();
        return MountMemoryFolder(
            {{"hall.scene", SceneFileFuzz::HallFile()}, {"class.prop", SceneFileFuzz::ClassFile()}});
    }();

    const int records = HandleObjectInfo::GetRecordCount();
    folder.mpDirectory->AddFile("fuzz.scene", std::string(reinterpret_cast<const char*>(data), size));
    {
        Handle<Scene> handle("fuzz.scene");
        if (Scene* loaded = handle.GetObject())
            Exercise(*loaded);
        Check(PropertySet::GetPostLoadDepth() == 0 && PropertySet::GetPostLoadQueueLength() == 0);

        Scene loose;
        auto* held = new Scene::AgentInfo();
        held->mAgentName = "Held";
        held->mAgentNameSymbol = Symbol("Held");
        loose.mAgentList.AddTail(held);
        loose.mAgentInfoSet.insert_unique(*held);
        {
            MetaStream stream;
            if (stream.Open("fuzz.scene", MetaStream::eModeRead) &&
                Meta::PerformSerialize(&loose, GetMetaClassDescription<Scene>(), nullptr, stream) == eMetaOp_Fail) {
                Check(loose.mAgentList.GetCount() == 1 && loose.mAgentList.GetHead() == held);
            }
        }
        Check(PropertySet::GetPostLoadDepth() == 0 && PropertySet::GetPostLoadQueueLength() == 0);
        // Scenes that reference each other hold each other's locks.
        if (Scene* loaded = handle.IsLoaded() ? handle.GetObject() : nullptr)
            loaded->mReferencedScenes.ClearElements();
        loose.mReferencedScenes.ClearElements();
    }
    Scene::RemoveAll();
    PropertySet::UpdateModifiedSets();
    // Runtime sets kept for the next opening stay cached for good, also those of deleted
    // agents; the engine lets them go when a game restarts.
    folder.mpCache->ClearPersistentFlags();
    folder.mpCache->FlushCache();
    Check(folder.mpCache->GetCachedObjectCount() == 0);
    Check(HandleObjectInfo::GetRecordCount() == records);
    return 0;
}
