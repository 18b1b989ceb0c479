// Writing save files and reading their image.
#include "services/SaveGame.h"

#include "app/GameEngine.h"
#include "app/Platform.h"
#include "core/ByteOrder.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "files/FileInterface.h"
#include "files/FileWin32.h"
#include "meta/Meta.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "propertyset/PropertySet.h"
#include "render/Z4Texture.h"
#include "resources/FileSysBase.h"
#include "resources/FileSys_Directory.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "script/ScriptManager.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A save is written to "<name>.save.tmp" beside it, then renamed over it.
constexpr const char* kSaveTempSuffix = ".tmp";
// What a save cut short leaves in the user folder: its temporary file, and those of earlier
// versions (the stream's own temporary beside it, the image's two).
constexpr const char* kStaleTemporaryPatterns[] = {"*.save.tmp", "*.save.tmp.tmp", "*.save.image.tmp",
                                                   "*.save.image.tmp.tmp"};

void SaveFailed(const String& file, const char* why) {
    ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem, "SaveGame::Save: \"%s\" was not saved: %s.\n",
               file.c_str(), why);
}

// Storage access, the platform's save bracket and the disabled system exits, undone on every
// way out.
class SaveScope {
public:
    SaveScope() {
        GameEngine::EnterStorageAccess(true);
        if (Platform* platform = GetPlatform())
            platform->BeginSaveGame();
        SaveGame::SetSystemExitsEnabled(false);
    }
    ~SaveScope() {
        if (mbEndPlatform) {
            if (Platform* platform = GetPlatform())
                platform->EndSaveGame();
        }
        SaveGame::SetSystemExitsEnabled(true);
        GameEngine::EnterStorageAccess(false);
    }
    SaveScope(const SaveScope&) = delete;
    SaveScope& operator=(const SaveScope&) = delete;

    bool mbEndPlatform = false;
};

// Keys marked removed (by the prune) stay listed until the set's changes are delivered.
int CountOwnKeys(PropertySet& set) {
    Set<Symbol> keys;
    set.GetKeys(keys, false);
    int count = 0;
    for (const Symbol& key : keys) {
        PropertySet::KeyInfo* info = set.GetKeyInfo(key, false, false);
        if (info != nullptr && !info->IsRemoved())
            ++count;
    }
    return count;
}

// A texture as the cache deletes it: through its type.
Handle<Z4Texture> CacheNewTexture(ObjCacheMgr& cache, const String& name) {
    auto* texture = static_cast<Z4Texture*>(GetMetaClassDescription<Z4Texture>()->New());
    if (texture == nullptr)
        return Handle<Z4Texture>();
    return cache.AddCachedObject<Z4Texture>(name, texture);
}

bool IsRecordedAgent(Agent& agent) {
    Scene* scene = agent.GetScene();
    if (scene == nullptr)
        return true;
    if (scene->FindAgentInfo(agent.GetNameSymbol()) == nullptr)
        return false;
    if ((scene->GetSceneFlags() & Scene::kFlagExcludeFromSaveGames) != 0)
        return false;
    bool transient = false;
    if (PropertySet* props = agent.GetRuntimeProperties())
        props->GetKeyValue(Symbol(Agent::kTransientKey), transient, true);
    return !transient;
}

void CollectAgentInfo(SaveGame& record) {
    for (Agent* agent = Agent::AllAgents().GetHead(); agent != nullptr; agent = LinkedList<Agent, 0>::Next(agent)) {
        if (!IsRecordedAgent(*agent))
            continue;
        SaveGame::AgentInfo info;
        info.mAgentName = agent->GetName();
        if (Node* node = agent->GetNode()) {
            info.mPosition = node->mLocalPosition;
            info.mQuaternion = node->mLocalRotation;
            if (Node* parent = node->mpParent) {
                info.mbAttached = true;
                if (Ptr<Agent> owner = parent->GetAgent()) {
                    info.mAttachedToAgent = owner->GetName();
                    if (owner->GetNode() != parent)
                        info.mAttachedToNode = parent->mName;
                }
            }
        }
        record.mAgentInfo.AppendElement(info);
    }
}

// A set worth storing: run-time, not kept out of saves, with local keys other than a lone
// "Runtime: Visible" equal to the start visibility. Prunes keys equal to the parents' (the live
// set changes).
bool IsStoredSet(PropertySet& set) {
    if (!set.mPropertyFlags.Test(PropertySet::kFlagRuntime) || set.mPropertyFlags.Test(SaveGame::kPropertyFlagDontSave))
        return false;
    set.PruneKeysEqualToParents();
    const int keys = CountOwnKeys(set);
    if (keys == 0)
        return false;
    if (keys == 1) {
        bool visible = false;
        bool startVisible = false;
        if (set.GetKeyValue(Symbol(Agent::kRuntimeVisibleKey), visible, true) &&
            set.GetKeyValue(Symbol(Agent::kStartVisibilityKey), startVisible, true) && visible == startVisible)
            return false;
    }
    return true;
}

void CollectRuntimeSetNames(SaveGame& saved) {
    ObjCacheMgr* cache = ObjCacheMgr::Get();
    if (cache == nullptr)
        return;
    MetaClassDescription* setType = GetMetaClassDescription<PropertySet>();
    // Handles first: loading a set on demand may change the cache under the walk.
    std::vector<Handle<PropertySet>> candidates;
    for (HandleObjectInfo* record = cache->GetFirstCachedObject(); record != ObjCacheMgr::GetNullObjectInfo();
         record = cache->GetNextCachedObject()) {
        if (record->GetTypeDescription() != setType || record->HasFailed())
            continue;
        if (record->GetObject() == nullptr && !record->TestFlags(HandleObjectInfo::kLoadOnDemandMask))
            continue;
        candidates.emplace_back(record);
    }
    for (const Handle<PropertySet>& handle : candidates) {
        // A file some agent's parents name that the game does not have (a module file it does
        // without) is no runtime set: loading it would only say it is missing.
        if (!handle.ObjectExists())
            continue;
        PropertySet* set = handle.GetObject();
        if (set != nullptr && IsStoredSet(*set))
            saved.mRuntimePropNames.insert(handle.GetObjectName());
    }
}

// Writes the set without its parents, which are put back afterwards.
bool WriteSetWithoutParents(PropertySet& set, MetaStream& stream) {
    const PropertySet::ParentList parents = set.GetParentList();
    set.ClearParents();
    const MetaOpResult result = Meta::PerformSerialize(&set, GetMetaClassDescription<PropertySet>(), nullptr, stream);
    for (const Handle<PropertySet>& parent : parents)
        set.AddParent(parent, false);
    return result != eMetaOp_Fail;
}

// The save's stream into out: the record, its sets, the filler. name is the stream's, for its
// console lines.
bool WriteBody(SaveGame& record, const String& name, FileInterface& out) {
    MetaStream stream;
    if (!stream.Open(name, MetaStream::eModeWrite))
        return false;
    bool ok = Meta::PerformSerialize(&record, GetMetaClassDescription<SaveGame>(), nullptr, stream) != eMetaOp_Fail;
    for (const Set<String>* names : {&record.mRuntimePropNames, &record.mAdditionalPropNames}) {
        for (const String& setName : *names) {
            Handle<PropertySet> handle(setName);
            PropertySet* set = handle.GetObject();
            ok = ok && set != nullptr && WriteSetWithoutParents(*set, stream);
        }
    }
    const std::uint8_t filler[SaveGame::kFillerBytes] = {};
    ok = ok && stream.WriteData(filler, SaveGame::kFillerBytes) == SaveGame::kFillerBytes && !stream.HasFailed();
    if (!ok) {
        stream.Abandon();
        return false;
    }
    return stream.CloseInto(out);
}

// The cached image's texture stream and its trailer after the save's stream in out, when there
// is an image to store. False when they cannot be written.
bool AppendImage(const String& name, FileInterface& out) {
    ObjCacheMgr* cache = ObjCacheMgr::Get();
    if (cache == nullptr)
        return true;
    HandleObjectInfo* record = cache->FindCachedObject(String(SaveGame::kImageTextureName));
    if (record == ObjCacheMgr::GetNullObjectInfo() || record == nullptr)
        return true;
    auto* texture = static_cast<Z4Texture*>(record->GetObject());
    if (texture == nullptr || !texture->mbHasTextureData)
        return true;
    const std::uint32_t offset = out.Tell();
    if (offset == 0xFFFFFFFFu)
        return false;
    MetaStream stream;
    if (!stream.Open(name, MetaStream::eModeWrite))
        return false;
    if (Meta::PerformSerialize(texture, GetMetaClassDescription<Z4Texture>(), nullptr, stream) == eMetaOp_Fail ||
        stream.HasFailed()) {
        stream.Abandon();
        return false;
    }
    if (!stream.CloseInto(out))
        return false;
    std::uint8_t trailer[8];
    StoreLE32(trailer, offset);
    StoreLE32(trailer + 4, SaveGame::kImageMagic);
    return out.Write(trailer, 8) == 8;
}

} // namespace

bool SaveGame::Save(const String& name, bool withImage) {
    String why;
    if (!IsValidSaveName(name, &why)) {
        SaveFailed(name, why.c_str());
        return false;
    }
    String file = name;
    file.SetExtension(kSaveExtension);
    const String tempName = file + kSaveTempSuffix;

    if (ObjCacheMgr* cache = ObjCacheMgr::Get())
        cache->FlushUnreferenced();
    SaveScope scope;
    FileSysBase* fileSystem = FileSysBase::Get();
    FileSys_Directory* user = fileSystem != nullptr ? fileSystem->GetDirectory(FileSysBase::kRootUser) : nullptr;
    if (user == nullptr) {
        SaveFailed(file, "there is no user folder");
        return false;
    }
    String userPath = fileSystem->GetDirectoryPath(FileSysBase::kRootUser);
    if (!userPath.empty() && userPath.back() != '/' && userPath.back() != '\\')
        userPath += "/";

    SaveGame record;
    record.mLuaDoFile = ScriptManager::GetCurrentScriptName();
    CollectAgentInfo(record);
    CollectRuntimeSetNames(record);

    // One temporary file: the stream, then the image, pushed to the disk, then renamed.
    const char* failure = nullptr;
    FileInterface* out = user->OpenFile(tempName, FileInterface::kModeWrite);
    if (out == nullptr) {
        failure = "its temporary file could not be created";
    } else {
        if (!WriteBody(record, userPath + file, *out))
            failure = "its contents could not be written";
        else if (withImage && !AppendImage(userPath + file, *out))
            failure = "its image could not be written";
        else if (auto* disk = dynamic_cast<FileWin32*>(out); disk != nullptr && !disk->Flush())
            failure = "it could not be completed on the disk";
        if (!user->CloseFile(out) && failure == nullptr)
            failure = "it could not be completed on the disk";
        if (failure == nullptr && !user->ReplaceFile(tempName, file))
            failure = "it could not replace the previous save";
    }
    if (failure != nullptr) {
        user->DeleteFile(tempName);
        SaveFailed(file, failure);
        return false;
    }

    GameEngine::SaveGamePrefs();
    ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem, "Created \"%s\".\n", file.c_str());
    scope.mbEndPlatform = true;
    return true;
}

int SaveGame::RemoveStaleTemporaries() {
    FileSysBase* fileSystem = FileSysBase::Get();
    FileSys_Directory* user = fileSystem != nullptr ? fileSystem->GetDirectory(FileSysBase::kRootUser) : nullptr;
    if (user == nullptr)
        return 0;
    Set<String> stale;
    for (const char* pattern : kStaleTemporaryPatterns)
        user->CollectFileNames(stale, String(pattern));
    int removed = 0;
    for (const String& path : stale) {
        const String name = path.FileName();
        // Never a finished save, whatever a pattern matched.
        if (name.Extension().EqualsNoCase(String(kSaveExtension)))
            continue;
        if (user->DeleteFile(name)) {
            ++removed;
            ConsoleLog(ConsoleLevel::kNotice, ConsoleChannel::kFileSystem,
                       "SaveGame: removed \"%s\", left by a save that did not finish.\n", name.c_str());
        }
    }
    return removed;
}

namespace {

// The number after the name's last " - " when the text before it is the base (case ignored);
// -1 for a name of another base.
int SaveNumberOf(const String& fileName, const String& base) {
    String stem = fileName;
    stem.RemoveExtension();
    const std::size_t cut = stem.rfind(" - ");
    if (cut == String::npos)
        return stem.EqualsNoCase(base) ? 0 : -1;
    if (!String(stem.substr(0, cut).c_str()).EqualsNoCase(base))
        return -1;
    return std::max(0, String::ParseInt(stem.c_str() + cut + 3));
}

} // namespace

String SaveGame::NextIncrementalName(const String& name) {
    String why;
    if (!IsValidSaveName(name, &why)) {
        SaveFailed(name, why.c_str());
        return String();
    }
    String base = name;
    base.RemoveExtension();
    const std::size_t cut = base.find(" - ");
    if (cut != String::npos)
        base = String(base.substr(0, cut).c_str());
    FileSysBase* fileSystem = FileSysBase::Get();
    FileSys_Directory* user = fileSystem != nullptr ? fileSystem->GetDirectory(FileSysBase::kRootUser) : nullptr;
    if (user == nullptr)
        return String();
    Set<String> found;
    user->CollectFileNames(found, String("*.save"));
    int highest = 0;
    for (const String& fileName : found)
        highest = std::max(highest, SaveNumberOf(fileName.FileName(), base));
    char number[16];
    std::snprintf(number, sizeof(number), "%02d", highest + 1);
    return base + " - " + number + ".save";
}

String SaveGame::SaveIncremental(const String& name, bool withImage) {
    const String next = NextIncrementalName(name);
    if (next.empty() || !Save(next, withImage))
        return String();
    return next;
}

bool SaveGame::CacheSaveGameImage() {
    ObjCacheMgr* cache = ObjCacheMgr::Get();
    if (cache == nullptr)
        return false;
    const String name(kImageTextureName);
    HandleObjectInfo* record = cache->FindCachedObject(name);
    if (record == ObjCacheMgr::GetNullObjectInfo() || record == nullptr || record->GetObject() == nullptr)
        record = CacheNewTexture(*cache, name).GetObjectInfo();
    if (record == nullptr)
        return false;
    record->SetPersistent(true);
    auto* texture = static_cast<Z4Texture*>(record->GetObject());
    return texture != nullptr && texture->CaptureFrame();
}

Handle<Z4Texture> SaveGame::GetSaveGameImage(const String& path) {
    String why;
    if (!IsValidSaveName(path, &why)) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "SaveGame::GetSaveGameImage: \"%s\" refused: %s.\n", path.c_str(), why.c_str());
        return Handle<Z4Texture>();
    }
    ObjCacheMgr* cache = ObjCacheMgr::Get();
    FileSysBase* fileSystem = FileSysBase::Get();
    if (cache == nullptr || fileSystem == nullptr)
        return Handle<Z4Texture>();
    String file = path;
    file.SetExtension(kSaveExtension);

    GameEngine::EnterStorageAccess(true);
    std::uint32_t offset = 0;
    bool hasImage = false;
    if (FileInterface* in = fileSystem->OpenFile(file, FileInterface::kModeRead)) {
        const std::uint32_t size = in->GetSize();
        std::uint8_t trailer[8] = {};
        if (size != 0xFFFFFFFFu && size >= 8 &&
            in->Seek(static_cast<std::int32_t>(size - 8), FileInterface::kSeekBegin) == size - 8 &&
            in->Read(trailer, 8) == 8) {
            offset = LoadLE32(trailer);
            // The stored offset is outside data: it must leave room for the trailer.
            hasImage = LoadLE32(trailer + 4) == kImageMagic && offset <= size - 8 && offset <= 0x7FFFFFFFu;
        }
        FileSysBase::CloseFileGlobal(in);
        const std::uint32_t imageEnd = size - 8;

        if (hasImage) {
            String textureName = path;
            textureName.SetExtension("d3dtx");
            HandleObjectInfo* record = cache->FindCachedObject(textureName);
            if (record == ObjCacheMgr::GetNullObjectInfo() || record == nullptr || record->GetObject() == nullptr)
                record = CacheNewTexture(*cache, textureName).GetObjectInfo();
            if (record != nullptr) {
                record->SetPersistent(true);
                Handle<Z4Texture> handle(record);
                Z4Texture* texture = handle.GetObject();
                texture->ReleaseData();
                MetaStream stream;
                bool ok = stream.Open(file, MetaStream::eModeRead, static_cast<std::int32_t>(offset));
                ok = ok && Meta::PerformSerialize(texture, GetMetaClassDescription<Z4Texture>(), nullptr, stream) !=
                               eMetaOp_Fail;
                // A texture that ran into the trailer was cut short.
                ok = ok && !stream.HasFailed() && stream.GetPos() <= imageEnd;
                stream.Close();
                GameEngine::EnterStorageAccess(false);
                if (ok)
                    return handle;
                texture->ReleaseData();
                return Handle<Z4Texture>();
            }
        }
    }
    GameEngine::EnterStorageAccess(false);
    return Handle<Z4Texture>();
}
