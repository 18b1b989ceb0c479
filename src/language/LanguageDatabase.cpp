#include "language/LanguageDatabase.h"

#include "app/GameEngine.h"
#include "core/Console.h"
#include "language/LanguageDB.h"
#include "language/LineText.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"
#include "resources/FileSys_Directory.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "script/ScriptObject.h"

#include <cstdlib>

namespace {

constexpr const char* kGameLanguageDatabaseKey = "Game Language Database";
constexpr const char* kDefaultGameLanguageDatabase = "english.langdb";
constexpr const char* kLanguagePrefsFile = "prefs_language.prop";
constexpr const char* kLanguagePrefsFolder = "Properties\\Preferences\\";
// The character locales a language may ask for, in the order they are tried.
constexpr const char* kCharacterLocales[] = {"german", "french", "italian", "czech", "polish", "russian", "spanish"};

// Never destroyed: a handle left set at exit must not reach into a cache that is gone.
Handle<LanguageDatabase>& GameDatabase() {
    static auto* handle = new Handle<LanguageDatabase>();
    return *handle;
}

String& CharacterLocale() {
    static auto* locale = new String("english");
    return *locale;
}

String WithoutExtension(const String& name) {
    const std::size_t dot = name.rfind('.');
    return dot == String::npos ? name : String(std::string_view(name).substr(0, dot));
}

String FileNamePart(const String& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == String::npos ? path : String(std::string_view(path).substr(slash + 1));
}

// Lines resolved by name point into the database they came from: when it stops being the game
// database, every cached line record lets go of its object and resolves again on next use.
void ForgetResolvedLines() {
    MetaClassDescription* lineType = GetMetaClassDescription<LanguageResource>();
    for (HandleObjectInfo* record = HandleObjectInfo::GetFirstRecord(); record != nullptr;
         record = HandleObjectInfo::GetNextRecord(record)) {
        if (record->GetTypeDescription() != lineType)
            continue;
        record->SetObject(nullptr);
        record->MarkForReload();
    }
}

} // namespace

LanguageDatabase::~LanguageDatabase() {
    if (!mbScriptBound)
        return;
    for (auto& [id, record] : mLanguageResources)
        ScriptObject::UnbindDeletedObject(&record);
}

Ptr<LanguageResource> LanguageDatabase::GetResource(int id) {
    LanguageResource* record = mLanguageResources.Find(id);
    return Ptr<LanguageResource>(record);
}

Ptr<LanguageResource> LanguageDatabase::FindResourceByName(const String& name) {
    for (auto& [id, record] : mLanguageResources) {
        if (record.mhAnimation.GetObjectName() == name && !record.mhAnimation.IsEmpty())
            return Ptr<LanguageResource>(&record);
        if (record.mhVoiceData.GetObjectName() == name && !record.mhVoiceData.IsEmpty())
            return Ptr<LanguageResource>(&record);
        const int number = std::atoi(name.c_str());
        if (number != 0 && id == number)
            return Ptr<LanguageResource>(&record);
    }
    return Ptr<LanguageResource>();
}

int LanguageDatabase::CountDisplayCharacters(const String& prefix, bool voicedOnly) const {
    int count = 0;
    for (const auto& [id, record] : mLanguageResources) {
        if (!prefix.empty() && !record.mPrefix.EqualsNoCase(prefix))
            continue;
        if (record.mFlags.Test(LanguageResource::eIsSilent))
            continue;
        if (voicedOnly && !record.mFlags.Test(LanguageResource::eIsVoiced))
            continue;
        String text = record.mText;
        StripBracketedText(text);
        count += static_cast<int>(text.size());
    }
    return count;
}

Ptr<LanguageResource> LanguageDatabase::AddResource(int) {
    return Ptr<LanguageResource>();
}

bool LanguageDatabase::RemoveResource(int) {
    return false;
}

void LanguageDatabase::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<LanguageDatabase> b(description);
    b.Extension("langdb");
    b.Member<&LanguageDatabase::mLanguageResources>("mLanguageResources");
    b.Operation<eMetaOpSerialize>(&LanguageDatabase::MetaOperation_Serialize);
    b.Operation<eMetaOpReserved16>(&Meta::MetaOperation_Succeed);
}

MetaOpResult LanguageDatabase::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                       MetaMemberDescription* member, void* userData) {
    auto* database = static_cast<LanguageDatabase*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (database == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    const MetaOpResult result = Meta::MetaOperation_Serialize(object, description, member, userData);
    if (stream->IsRead())
        database->mName = stream->GetFileName();
    return result;
}

Handle<LanguageDatabase> GetGameLanguageDatabase() {
    return GameDatabase();
}

void SetGameLanguageDatabase(const String& name) {
    Handle<LanguageDatabase> wanted;
    if (ObjCacheMgr::Get() != nullptr)
        wanted.SetObject(name);
    if (wanted.EqualTo(GameDatabase()))
        return;
    ReleaseGameLanguageDatabase();
    GameDatabase() = wanted;
    LanguageDatabase* database = GameDatabase().GetObject();
    if (database == nullptr)
        return;

    GameEngine::SetLocalizationEnabled(WithoutExtension(GameDatabase().GetObjectName()), true);
    const String language = WithoutExtension(name);
    CharacterLocale() = "english";
    for (const char* locale : kCharacterLocales) {
        if (language.EqualsNoCase(String(locale))) {
            CharacterLocale() = locale;
            break;
        }
    }
    GameDatabase().GetObjectInfo()->SetPersistent(true);
    database->mStateFlag = 0;
    SetGameLanguage(language);
}

void ReleaseGameLanguageDatabase() {
    if (GameDatabase().GetObject() != nullptr)
        GameEngine::SetLocalizationEnabled(WithoutExtension(GameDatabase().GetObjectName()), false);
    if (HandleObjectInfo* record = GameDatabase().GetObjectInfo())
        record->SetPersistent(false);
    GameDatabase().Clear();
    ForgetResolvedLines();
}

void LoadGameLanguageDatabase() {
    GameDatabase().GetObject();
}

void ClearLanguageDatabasePersistence() {
    if (HandleObjectInfo* record = GameDatabase().GetObjectInfo())
        record->SetPersistent(false);
}

String GetGameLanguageDatabaseName() {
    if (ObjCacheMgr::Get() == nullptr)
        return String();
    PropertySet* prefs = GameEngine::GetLoadedPrefs();
    if (prefs == nullptr)
        return String();
    String name;
    if (!prefs->GetKeyValue<String>(Symbol(kGameLanguageDatabaseKey), name, true)) {
        name = kDefaultGameLanguageDatabase;
        prefs->SetKeyValue<String>(Symbol(kGameLanguageDatabaseKey), name, true);
    }
    return name;
}

bool HasOtherLanguageDatabases() {
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem == nullptr)
        return false;
    const String current = GetGameLanguageDatabaseName();
    Set<String> files;
    fileSystem->CollectFileNamesWithExtension(files, String("langdb"));
    for (const String& file : files) {
        if (!FileNamePart(file).EqualsNoCase(current))
            return true;
    }
    return false;
}

bool WriteDefaultLanguagePrefs() {
    FileSysBase* fileSystem = FileSysBase::Get();
    FileSys_Directory* root = fileSystem != nullptr ? fileSystem->GetDirectory(FileSysBase::kRootGameData) : nullptr;
    if (root == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: there is no game data folder to hold \"%s\"\n",
                   kLanguagePrefsFile);
        return false;
    }
    const String folderPath = fileSystem->GetDirectoryPath(FileSysBase::kRootGameData) + kLanguagePrefsFolder;
    FileSys_Directory* folder = fileSystem->CreateDirectory(folderPath);
    if (folder == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: the folder \"%s\" cannot be made; \"%s\" is not written\n",
                   folderPath.c_str(), kLanguagePrefsFile);
        return false;
    }
    if (folder->HasFile(kLanguagePrefsFile))
        folder->SetFileAccess(kLanguagePrefsFile,
                              FileSys_Directory::kAccessWritable | FileSys_Directory::kAccessReadable);
    bool written = false;
    MetaStream stream;
    if (stream.Open(folderPath + kLanguagePrefsFile, MetaStream::eModeWrite)) {
        PropertySet set;
        set.SetKeyValue<String>(Symbol(kGameLanguageDatabaseKey), String(kDefaultGameLanguageDatabase), true);
        set.SetKeyValue<String>(Symbol("System Language"), String("english"), true);
        set.SetKeyValue<String>(Symbol("Game Language"), String("english"), true);
        if (Meta::PerformSerialize(&set, GetMetaClassDescription<PropertySet>(), nullptr, stream) == eMetaOp_Fail ||
            stream.HasFailed())
            stream.Abandon();
        else
            written = stream.Close();
    }
    if (folder->HasFile(kLanguagePrefsFile))
        folder->SetFileAccess(kLanguagePrefsFile, FileSys_Directory::kAccessReadable);
    if (!written)
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: \"%s\" could not be written\n", kLanguagePrefsFile);
    return written;
}

const String& GetCharacterLocale() {
    return CharacterLocale();
}
