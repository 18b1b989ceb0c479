// Any bytes as a save file, "fuzz.save", in the mounted folder: its image is read as a script
// asks for it, the file is loaded as the engine's load step loads it (read whole first, then the
// teardown and the run-time sets refilled), and the agents of its record are put back onto two
// agents that exist. After every input the run-time sets are cleared and unpinned, the agents
// go, and the cache flushes with no record left behind.
#include "mounted_memory_folder.h"
#include "propertyset/PropertySet.h"
#include "render/Z4Texture.h"
#include "resources/HandleObjectInfo.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "script/ScriptManager.h"
#include "services/SaveGame.h"
#include "testsupport/ConsoleRecorder.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const MountedMemoryFolder folder = [] {
        GetMetaClassDescription<PropertySet>();
        GetMetaClassDescription<SaveGame>();
        GetMetaClassDescription<Z4Texture>();
        return MountMemoryFolder({});
    }();
    ConsoleRecorder console;

    folder.mpDirectory->AddFile("fuzz.save", std::string(reinterpret_cast<const char*>(data), size));
    {
        Handle<Z4Texture> image = SaveGame::GetSaveGameImage(String("fuzz"));
        if (Z4Texture* texture = image.GetObject())
            texture->GetPixel(0.5f, 0.5f);
    }

    Ptr<Agent> first = Agent::CreateAgent(String("Raft"), nullptr);
    Ptr<Agent> second = Agent::CreateAgent(String("Rider"), nullptr);
    SaveGame::SetPendingLoad(String("fuzz"));
    SaveGame::ProcessPendingLoad();
    Check(SaveGame::GetPendingLoad().empty());
    SaveGame::RestoreAgents();
    SaveGame::RestoreAgents();
    for (Ptr<Agent>* agent : {&first, &second}) {
        if (Node* node = (*agent)->GetNode())
            node->Detach(false);
    }
    Agent::DeleteAgent(first);
    Agent::DeleteAgent(second);
    Check(Agent::GetAgentCount() == 0);

    SaveGame::Shutdown();
    ScriptManager::SetBootScript(String(), false);
    PropertySet::UpdateModifiedSets();
    folder.mpCache->ClearPersistentFlags();
    folder.mpCache->FlushCache();
    Check(folder.mpCache->GetCachedObjectCount() == 0);
    return 0;
}
