#include "language/LanguageDB.h"

#include "app/GameEngine.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "language/LanguageHooks.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"
#include "resources/FileSys_Directory.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>

namespace {

// The list of loaded databases and its guard: databases are built wherever the object cache
// loads them.
std::mutex& ListMutex() {
    static std::mutex mutex;
    return mutex;
}
LinkedList<LanguageDB>& LoadedList() {
    static LinkedList<LanguageDB> list;
    return list;
}

std::atomic<std::uint32_t> gCurrentProjectID{0};

constexpr const char* kLanguageDBExtension = "landb";
// The extension of the older language database (LanguageDatabase).
constexpr const char* kOlderDatabaseExtension = "langdb";
constexpr const char* kGameLanguageKey = "Game Language";

// The id range of a valid (project, database) pair; false for a pair that names no valid ids.
bool PairRange(std::int64_t project, std::int64_t database, std::uint32_t& first, std::uint32_t& last) {
    if (!IsValidLanguageResIDPart(project, kLanguageResMaxProject) ||
        !IsValidLanguageResIDPart(database, kLanguageResMaxDatabase))
        return false;
    first = ComposeLanguageResID(static_cast<std::uint32_t>(project), static_cast<std::uint32_t>(database), 1);
    last = ComposeLanguageResID(static_cast<std::uint32_t>(project), static_cast<std::uint32_t>(database),
                                kLanguageResMaxLocal);
    return true;
}

bool IsLinked(const LanguageDB* database) {
    const LinkedList<LanguageDB>& list = LoadedList();
    return list.GetHead() == database || LinkedList<LanguageDB>::Prev(database) != nullptr;
}

// Moves the database to the head of the list (when still linked).
void MoveToFront(LanguageDB* database) {
    std::lock_guard lock(ListMutex());
    LinkedList<LanguageDB>& list = LoadedList();
    if (list.GetHead() == database || !IsLinked(database))
        return;
    list.Remove(database);
    list.AddHead(database);
}

// Steps 2 to 4 of the search: the owner, the expanded ranges, any database.
LanguageRes* FindInList(std::uint32_t id, LanguageDB** found) {
    std::lock_guard lock(ListMutex());
    const LinkedList<LanguageDB>& list = LoadedList();
    std::uint32_t project = 0;
    std::uint32_t databaseID = 0;
    std::uint32_t local = 0;
    DecomposeLanguageResID(id, project, databaseID, local);
    for (LanguageDB* db = list.GetHead(); db != nullptr; db = LinkedList<LanguageDB>::Next(db)) {
        if (db->IsExcluded() || db->miUniqueID != static_cast<std::int32_t>(databaseID) || db->mProjectID != project)
            continue;
        if (LanguageRes* record = db->GetRes(id)) {
            *found = db;
            return record;
        }
        break;
    }
    for (LanguageDB* db = list.GetHead(); db != nullptr; db = LinkedList<LanguageDB>::Next(db)) {
        if (db->IsExcluded() || !db->IsIDInExpandedRanges(id))
            continue;
        if (LanguageRes* record = db->GetRes(id)) {
            *found = db;
            return record;
        }
        break;
    }
    for (LanguageDB* db = list.GetHead(); db != nullptr; db = LinkedList<LanguageDB>::Next(db)) {
        if (db->IsExcluded())
            continue;
        if (LanguageRes* record = db->GetRes(id)) {
            *found = db;
            return record;
        }
    }
    return nullptr;
}

// One lookup without alias following: the lookup map, then the list.
LanguageRes* FindOnce(std::uint32_t id, LanguageDB** outDatabase, bool* fromLookupMap) {
    *fromLookupMap = false;
    if (auto findInMap = GetLanguageHooks().mpFindInLookupMap) {
        LanguageDB* database = nullptr;
        if (LanguageRes* record = findInMap(id, &database); record != nullptr) {
            if (outDatabase != nullptr)
                *outDatabase = database;
            *fromLookupMap = true;
            return record;
        }
    }
    LanguageDB* found = nullptr;
    LanguageRes* record = FindInList(id, &found);
    if (record != nullptr && outDatabase != nullptr) {
        *outDatabase = found;
        MoveToFront(found);
    }
    return record;
}

} // namespace

void ProjectDatabaseIDPair::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<ProjectDatabaseIDPair> b(description);
    b.Member<&ProjectDatabaseIDPair::mProjectID>("mProjectID");
    b.Member<&ProjectDatabaseIDPair::mDBID>("mDBID");
}

LanguageDB::LanguageDB() : mProjectID(gCurrentProjectID.load()) {
    std::lock_guard lock(ListMutex());
    LoadedList().AddTail(this);
}

LanguageDB::LanguageDB(const LanguageDB& other)
    : UID::Owner(other), UID::Generator(other), ListNode<LanguageDB>(), mLanguageResources(other.mLanguageResources),
      mRegistry(other.mRegistry), mActiveLocalizeInfo(other.mActiveLocalizeInfo), mProjectID(other.mProjectID),
      mFlags(other.mFlags), mExpandedIDRanges(other.mExpandedIDRanges) {
    std::lock_guard lock(ListMutex());
    LoadedList().AddTail(this);
}

LanguageDB& LanguageDB::operator=(const LanguageDB& other) {
    if (this == &other)
        return *this;
    miUniqueID = other.miUniqueID;
    miNextUniqueID = other.miNextUniqueID;
    mLanguageResources = other.mLanguageResources;
    mRegistry = other.mRegistry;
    mActiveLocalizeInfo = other.mActiveLocalizeInfo;
    mProjectID = other.mProjectID;
    mFlags = other.mFlags;
    mExpandedIDRanges = other.mExpandedIDRanges;
    return *this;
}

LanguageDB::~LanguageDB() {
    RemoveFromLoadedList();
}

MetaClassDescription* LanguageDB::GetMetaClassDescription() {
    return ::GetMetaClassDescription<LanguageDB>();
}

void LanguageDB::RemoveFromLoadedList() {
    std::lock_guard lock(ListMutex());
    if (IsLinked(this))
        LoadedList().Remove(this);
}

bool LanguageDB::IsInLoadedList() const {
    std::lock_guard lock(ListMutex());
    return IsLinked(this);
}

void LanguageDB::Clear() {
    mLanguageResources.clear();
    mRegistry.Clear();
    Reset();
}

LanguageRes* LanguageDB::GetRes(std::uint32_t id) {
    return mLanguageResources.Find(ulong32(id));
}

LanguageRes* LanguageDB::FindResByName(const String& name) {
    if (name.empty())
        return nullptr;
    String stem = name;
    stem.RemoveExtension();
    const std::uint32_t id = static_cast<std::uint32_t>(std::strtoul(stem.c_str(), nullptr, 10));
    if (id != 0) {
        if (LanguageRes* record = GetRes(id))
            return record;
    }
    for (auto& [key, record] : mLanguageResources) {
        if (record.mhAnimation.GetObjectName().EqualsNoCase(name) ||
            record.mhVoiceData.GetObjectName().EqualsNoCase(name))
            return &record;
    }
    return nullptr;
}

bool LanguageDB::IsIDInExpandedRanges(std::uint32_t id) const {
    if (id == 0)
        return true;
    for (const ProjectDatabaseIDPair& pair : mExpandedIDRanges) {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        if (PairRange(pair.mProjectID, pair.mDBID, first, last) && first <= id && id <= last)
            return true;
    }
    return false;
}

void LanguageDB::GetIDRanges(std::vector<TRange<std::uint32_t>>& out, bool includeExpanded) const {
    out.push_back(TRange<std::uint32_t>{0, 0});
    if (!includeExpanded)
        return;
    for (const ProjectDatabaseIDPair& pair : mExpandedIDRanges) {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        if (PairRange(pair.mProjectID, pair.mDBID, first, last))
            out.push_back(TRange<std::uint32_t>{first, last});
    }
}

void LanguageDB::CollectRecordIDs(Set<std::uint32_t>& out, bool all) const {
    for (const auto& [key, record] : mLanguageResources) {
        const std::uint32_t id = record.mID;
        if (id == 0)
            continue;
        if (all || !IsIDInExpandedRanges(id))
            out.insert(id);
    }
}

std::uint32_t LanguageDB::MakeRecordID(std::int32_t local) const {
    const std::uint32_t project = gCurrentProjectID.load();
    if (!IsValidLanguageResIDPart(project, kLanguageResMaxProject) ||
        !IsValidLanguageResIDPart(miUniqueID, kLanguageResMaxDatabase) ||
        !IsValidLanguageResIDPart(local, kLanguageResMaxLocal))
        return 0;
    return ComposeLanguageResID(project, static_cast<std::uint32_t>(miUniqueID), static_cast<std::uint32_t>(local));
}

LanguageRes* LanguageDB::AddRes() {
    const std::uint32_t id = MakeRecordID(miNextUniqueID);
    if (id == 0 || GetRes(id) != nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Error: the language database %d of project %u cannot make a record id with the local index %d "
                   "(projects 1 to %u, databases 1 to %u, indices 1 to %u)\n",
                   static_cast<int>(miUniqueID), static_cast<unsigned>(gCurrentProjectID.load()),
                   static_cast<int>(miNextUniqueID), static_cast<unsigned>(kLanguageResMaxProject),
                   static_cast<unsigned>(kLanguageResMaxDatabase), static_cast<unsigned>(kLanguageResMaxLocal));
        return nullptr;
    }
    GetNextUniqueID(true);
    LanguageRes& record = mLanguageResources[ulong32(id)];
    record.mID = id;
    return &record;
}

const LocalizeInfo& LanguageDB::GetActiveLocalizeInfo() {
    mActiveLocalizeInfo.SetFromPreferences(mRegistry);
    return mActiveLocalizeInfo;
}

LanguageRes* LanguageDB::FindResByAlias(std::uint32_t id) {
    for (auto& [key, record] : mLanguageResources) {
        if (record.mIDAlias == id)
            return &record;
    }
    return nullptr;
}

LanguageRes* LanguageDB::FindLanguageRes(std::uint32_t id, LanguageDB** outDatabase, bool followAlias) {
    bool fromLookupMap = false;
    LanguageRes* record = FindOnce(id, outDatabase, &fromLookupMap);
    if (record == nullptr || fromLookupMap || !followAlias || record->mIDAlias == 0)
        return record;
    const auto allowChain = GetLanguageHooks().mpAllowEndlessAliasChain;
    const bool chain = allowChain != nullptr && allowChain();
    // A chain of aliases ends at an id met before (a cycle) or after kMaxAliasSteps steps; the
    // last record reached answers.
    std::set<std::uint32_t> visited{id};
    LanguageRes* last = record;
    LanguageDB* lastDatabase = outDatabase != nullptr ? *outDatabase : nullptr;
    for (int step = 0; step < kMaxAliasSteps; ++step) {
        const std::uint32_t alias = last->mIDAlias;
        if (alias == 0 || !visited.insert(alias).second)
            break;
        if (outDatabase != nullptr)
            *outDatabase = nullptr;
        LanguageRes* next = FindOnce(alias, outDatabase, &fromLookupMap);
        if (next == nullptr)
            return nullptr;
        last = next;
        if (outDatabase != nullptr)
            lastDatabase = *outDatabase;
        if (!chain || fromLookupMap)
            break;
    }
    if (outDatabase != nullptr)
        *outDatabase = lastDatabase;
    return last;
}

LanguageRes* LanguageDB::FindLanguageResByName(const String& name, LanguageDB** outDatabase, bool followAlias) {
    if (name.empty())
        return nullptr;
    LanguageRes* record = nullptr;
    LanguageDB* found = nullptr;
    std::set<std::int32_t> visited;
    {
        std::lock_guard lock(ListMutex());
        for (LanguageDB* db = LoadedList().GetHead(); db != nullptr && record == nullptr;
             db = LinkedList<LanguageDB>::Next(db)) {
            if (db->IsExcluded())
                continue;
            visited.insert(db->miUniqueID);
            record = db->FindResByName(name);
            found = db;
        }
    }
    if (record == nullptr) {
        if (auto collect = GetLanguageHooks().mpCollectDialogDatabases) {
            std::vector<LanguageDB*> databases;
            collect(databases);
            for (LanguageDB* db : databases) {
                if (db == nullptr || db->IsExcluded() || visited.count(db->miUniqueID) != 0)
                    continue;
                if ((record = db->FindResByName(name)) != nullptr) {
                    found = db;
                    break;
                }
            }
        }
    }
    if (record == nullptr)
        return nullptr;
    if (outDatabase != nullptr) {
        *outDatabase = found;
        MoveToFront(found);
    }
    if (followAlias && record->mIDAlias != 0)
        return FindLanguageRes(record->mIDAlias, outDatabase, false);
    return record;
}

void LanguageDB::CollectDatabasesHolding(std::uint32_t id, std::vector<LanguageDB*>& out, bool skipExcluded) {
    std::lock_guard lock(ListMutex());
    for (LanguageDB* db = LoadedList().GetHead(); db != nullptr; db = LinkedList<LanguageDB>::Next(db)) {
        if (skipExcluded && db->IsExcluded())
            continue;
        if (db->GetRes(id) != nullptr)
            out.push_back(db);
    }
}

LanguageDB* LanguageDB::FindByID(std::int32_t id, bool skipExcluded) {
    std::lock_guard lock(ListMutex());
    for (LanguageDB* db = LoadedList().GetHead(); db != nullptr; db = LinkedList<LanguageDB>::Next(db)) {
        if (skipExcluded && db->IsExcluded())
            continue;
        if (db->miUniqueID == id)
            return db;
    }
    return nullptr;
}

LanguageDB* LanguageDB::FindDatabaseByAlias(std::uint32_t id) {
    std::lock_guard lock(ListMutex());
    for (LanguageDB* db = LoadedList().GetHead(); db != nullptr; db = LinkedList<LanguageDB>::Next(db)) {
        if (db->FindResByAlias(id) != nullptr)
            return db;
    }
    return nullptr;
}

String LanguageDB::MakeLanguageFileName(const String& base, const String& language) {
    String stem = base;
    stem.RemoveExtension();
    String name = stem + "_" + language + "." + kLanguageDBExtension;
    name.ToLower();
    return name;
}

std::vector<LanguageDB*> LanguageDB::GetLoadedDatabases() {
    std::lock_guard lock(ListMutex());
    std::vector<LanguageDB*> databases;
    for (LanguageDB* db = LoadedList().GetHead(); db != nullptr; db = LinkedList<LanguageDB>::Next(db))
        databases.push_back(db);
    return databases;
}

std::uint32_t LanguageDB::GetCurrentProjectID() {
    return gCurrentProjectID.load();
}

void LanguageDB::SetCurrentProjectID(std::uint32_t project) {
    gCurrentProjectID.store(project);
}

void LanguageDB::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<LanguageDB> b(description);
    b.Extension(kLanguageDBExtension);
    b.BaseClass<UID::Owner>();
    b.BaseClass<UID::Generator>();
    b.Member<&LanguageDB::mLanguageResources>("mLanguageResources");
    b.Member<&LanguageDB::mRegistry>("mRegistry");
    b.Member<&LanguageDB::mFlags>("mFlags");
    b.Member<&LanguageDB::mProjectID>("mProjectID");
    b.Member<&LanguageDB::mExpandedIDRanges>("mExpandedIDRanges");
    b.Operation<eMetaOpSerialize>(&Meta::MetaOperation_Serialize);
}

String GetGameLanguage() {
    String language;
    if (PropertySet* prefs = GameEngine::GetLoadedPrefs())
        prefs->GetKeyValue<String>(Symbol(kGameLanguageKey), language, true);
    return language;
}

void SetGameLanguage(const String& language) {
    String lang = language;
    lang.ToLower();
    if (lang.empty())
        lang = GetDefaultLanguage();
    FileSysBase* fileSystem = FileSysBase::Get();
    if (GameEngine::IsRunningFromPack() && fileSystem != nullptr) {
        // The language's newer databases ("*_<lang>.landb"), or its older game language
        // database ("<lang>.langdb"): a game may ship only the older kind.
        const String suffix = LanguageDB::MakeLanguageFileName(String(), lang);
        const String olderName = lang + "." + kOlderDatabaseExtension;
        Set<String> files;
        fileSystem->CollectFileNamesWithExtension(files, String(kLanguageDBExtension));
        fileSystem->CollectFileNamesWithExtension(files, String(kOlderDatabaseExtension));
        bool available = false;
        for (const String& file : files) {
            String lower = file;
            lower.ToLower();
            const std::size_t slash = lower.find_last_of("/\\");
            const String name = slash == String::npos ? lower : String(lower.substr(slash + 1));
            available |= name.EndsWith(suffix) || name == olderName;
        }
        if (!available)
            lang = GetDefaultLanguage();
    }
    if (PropertySet* prefs = GameEngine::GetLoadedPrefs()) {
        String stored;
        prefs->GetKeyValue<String>(Symbol(kGameLanguageKey), stored, true);
        if (stored != lang)
            prefs->SetKeyValue<String>(Symbol(kGameLanguageKey), lang, true);
    }
    if (fileSystem != nullptr) {
        const String path = fileSystem->GetDirectoryPath(FileSysBase::kRootGameData) + "Localized\\" + lang + "\\";
        if (FileSys_Directory* folder = fileSystem->FindDirectory(path)) {
            // Said when it changes, with the path as the disk names it. The folder is enabled
            // here and now, as the line says: the open localisations reach the folders only when
            // modified sets are updated, and every call before that would say it again.
            if (folder->IsDisabled()) {
                ConsoleLog(ConsoleLevel::kMessage, nullptr, "Enabled Localized directory %s\n",
                           folder->GetDisplayPath().c_str());
                folder->SetDisabled(false, true, String());
            }
            GameEngine::SetLocalizationEnabled(lang, true);
        }
    }
    GameEngine::UpdateLanguageLocalizations();
}

String GetCurrentLanguage() {
    Map<String, bool> languages;
    Map<String, bool> others;
    GameEngine::CollectLocalizations(languages, others);
    const String game = GetGameLanguage();
    for (const auto& [name, enabled] : languages) {
        if (IsValidLanguage(name) && name.EqualsNoCase(game))
            return name;
    }
    return GetDefaultLanguage();
}
