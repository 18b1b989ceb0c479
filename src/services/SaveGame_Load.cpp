// The deferred load of a save game (or a new game's script) and putting agents back.
#include "services/SaveGame.h"

#include "app/AppHooks.h"
#include "app/EngineSteps.h"
#include "app/GameEngine.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "core/GameEngineCore.h"
#include "meta/Meta.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "playback/PlaybackController.h"
#include "propertyset/PropertySet.h"
#include "rendercounters/RenderCounters.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "script/ScriptManager.h"

#include <utility>

namespace {

void LoadFailed(const String& file, const char* why) {
    ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
               "SaveGame::ProcessPendingLoad: \"%s\" was not loaded: %s; the game goes on.\n", file.c_str(), why);
}

void TearDownGame() {
    const AppHooks& app = GetAppHooks();
    if (app.mpIsDlg20SystemEnabled == nullptr || !app.mpIsDlg20SystemEnabled()) {
        RunEngineStep(eEngineStepResetDialogUI);
        RunEngineStep(eEngineStepResetDialogManager);
    }
    Scene::RemoveAll();
    ScriptManager::Shutdown();
    SaveGame::ClearRuntimeProperties(false);
    PlaybackController::KillAll();
    PlaybackController::DeleteUnreferenced();
    if (ObjCacheMgr* cache = ObjCacheMgr::Get())
        cache->FlushCache();
}

bool ReadSet(PropertySet& set, MetaStream& stream) {
    return Meta::PerformSerialize(&set, GetMetaClassDescription<PropertySet>(), nullptr, stream) != eMetaOp_Fail &&
           !stream.HasFailed();
}

// Reads the record and every stored set. Dry (apply false): into throw-away sets, so a damaged
// file is found before anything is torn down. Otherwise the run-time sets are refilled and the
// additional sets merged into existing ones.
bool ReadSave(const String& file, SaveGame& record, bool apply) {
    MetaStream stream;
    if (!stream.Open(file, MetaStream::eModeRead))
        return false;
    bool ok = Meta::PerformSerialize(&record, GetMetaClassDescription<SaveGame>(), nullptr, stream) != eMetaOp_Fail &&
              !stream.HasFailed();
    for (const String& name : record.mRuntimePropNames) {
        if (!ok)
            break;
        if (!apply) {
            PropertySet scratch;
            ok = ReadSet(scratch, stream);
            continue;
        }
        Handle<PropertySet> handle = FindOrCreatePropertySet(name);
        PropertySet* set = handle.GetObject();
        if (set == nullptr)
            return false;
        set->ClearKeys(true);
        ConsoleLog(SaveGame::kRestoredLogLevel, nullptr, "Restored from save game:  %s\n", name.c_str());
        ok = ReadSet(*set, stream);
    }
    for (const String& name : record.mAdditionalPropNames) {
        if (!ok)
            break;
        PropertySet scratch;
        if (apply)
            ConsoleLog(SaveGame::kRestoredLogLevel, nullptr, "Restored from save game:  %s\n", name.c_str());
        ok = ReadSet(scratch, stream);
        if (ok && apply) {
            Handle<PropertySet> handle;
            handle.SetObject(name);
            if (PropertySet* target = handle.GetObject())
                target->ImportKeyValues(&scratch, false, false, Handle<PropertySet>());
        }
    }
    return stream.Close() && ok;
}

} // namespace

bool SaveGame::RequestLoad(const String& name) {
    if (name.empty())
        return false;
    String why;
    if (!IsValidSaveName(name, &why)) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem, "SaveGame::RequestLoad: \"%s\" refused: %s.\n",
                   name.c_str(), why.c_str());
        return false;
    }
    RenderCounters::RaiseRenderDelayTo(kLoadRenderDelay);
    SetPendingLoad(name);
    return true;
}

bool SaveGame::ProcessPendingLoad() {
    const String name = GetPendingLoad();
    if (name.empty())
        return false;
    SetPendingLoad(String());

    // A new game: its script runs on a fresh state; nothing is read.
    if (name.Extension() == "lua") {
        TearDownGame();
        ScriptManager::SetBootScript(name, false);
        return true;
    }

    String why;
    if (!IsValidSaveName(name, &why)) {
        LoadFailed(name, why.c_str());
        return false;
    }
    String file = name;
    file.SetExtension(kSaveExtension);

    GameEngine::EnterStorageAccess(true);
    SaveGame checked;
    if (!ReadSave(file, checked, false)) {
        GameEngine::EnterStorageAccess(false);
        LoadFailed(file, "it cannot be opened or read");
        return false;
    }

    TearDownGame();
    SaveGame& record = GetLoadedRecord();
    record = SaveGame();
    const bool ok = ReadSave(file, record, true);
    GameEngine::EnterStorageAccess(false);
    // Saves made from the boot script's own run stored no name: the boot script resumes them.
    String script = record.mLuaDoFile;
    if (script.empty()) {
        script = GameEngineCore::kBootScriptName;
        ConsoleLog(ConsoleLevel::kNotice, ConsoleChannel::kFileSystem,
                   "SaveGame: \"%s\" names no script to run; \"%s\" runs.\n", file.c_str(), script.c_str());
    }
    ScriptManager::SetBootScript(script, true);
    return ok;
}

void SaveGame::RestoreAgents() {
    DCArray<AgentInfo>& infos = GetLoadedRecord().mAgentInfo;
    for (int i = 0; i < infos.GetSize(); ++i) {
        if (infos[i].mRuntimeWord != 0)
            continue;
        // A copy, marked first: moving nodes tells listeners, which may create agents.
        const AgentInfo info = infos[i];
        Ptr<Agent> agent = Agent::FindAgent(Symbol(info.mAgentName));
        if (!agent)
            continue;
        infos[i].mRuntimeWord = 1;
        Node* node = agent->GetNode();
        if (node == nullptr)
            continue;
        node->mLocalPosition = info.mPosition;
        node->Invalidate();
        node->mLocalRotation = info.mQuaternion;
        node->Invalidate();
        if (!info.mbAttached)
            continue;
        Ptr<Agent> holder = Agent::FindAgent(Symbol(info.mAttachedToAgent));
        if (!holder)
            continue;
        Ptr<Node> parent;
        if (info.mAttachedToNode.IsEmpty())
            parent = holder->GetNode();
        else
            parent = holder->FindNode(info.mAttachedToNode);
        node->Detach(false);
        if (parent)
            node->AttachTo(parent.Get(), false);
    }
}
