#pragma once

#include "containers/Map.h"
#include "containers/Ptr.h"
#include "core/String.h"
#include "language/LanguageResource.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "resources/Handle.h"

#include <cstdint>

// The older language database ("langdb"): every line of the game by id. One of them is the game
// language database, chosen by the main preference "Game Language Database"; its lines are the
// resources "<id>.langres".
//
// Only the map is stored; after a read the name is that of the file it came from. Main thread
// only.
class LanguageDatabase {
public:
    LanguageDatabase() = default;
    LanguageDatabase(const LanguageDatabase&) = default;
    LanguageDatabase& operator=(const LanguageDatabase&) = default;
    // When scripts were handed records (mbScriptBound), their tables lead nowhere from now on.
    ~LanguageDatabase();

    // The record stored under id (inside the map, nothing copied), or null.
    Ptr<LanguageResource> GetResource(int id);
    // The first record, by ascending id, whose animation's resource name is name exactly, else
    // whose voice's is, else whose id is name's leading decimal number when that is not 0; null
    // when none is.
    Ptr<LanguageResource> FindResourceByName(const String& name);
    // The display length (stage directions and remarks stripped, trimmed) of the texts of every
    // record that is not silent, of the speaker prefix (ignoring case) when it is not empty, and
    // voiced when voicedOnly is set, summed.
    int CountDisplayCharacters(const String& prefix, bool voicedOnly) const;
    // The older database gains and loses no records while the game runs: null / false.
    Ptr<LanguageResource> AddResource(int id);
    bool RemoveResource(int id);

    const String& GetName() const { return mName; }

    static void RegisterMetaClass(MetaClassDescription* description);
    // eMetaOpSerialize: the map by the default walk; reading then takes the stream's file name.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    std::int32_t mUnknown1 = 0; // only kept
    std::int32_t mUnknown2 = 0; // only kept
    String mName;
    std::uint8_t mStateFlag = 0; // cleared when the database becomes the game database
    Map<int, LanguageResource> mLanguageResources;
    // Set on the main thread when a record is handed to scripts as a table; not stored.
    bool mbScriptBound = false;
};
META_TYPE_NAME(LanguageDatabase, "class LanguageDatabase");

// The game language database: a copy of the one global handle (empty until one is chosen).
Handle<LanguageDatabase> GetGameLanguageDatabase();
// Chooses the game language database by file name (the "Game Language Database" key's change
// callback): the old one is released; when the new one loads, the localisation of its name is
// enabled, the character locale follows the language (german, french, italian, czech, polish,
// russian, spanish, else english), the record is kept in memory and the language becomes the
// game language. The same database again changes nothing; one that does not load stays named
// with nothing else done.
void SetGameLanguageDatabase(const String& name);
// Disables the game database's localisation, lets its record be unloaded again and empties the
// handle. The lines resolved from it are let go (they load again from the next database).
void ReleaseGameLanguageDatabase();
// Engine steps: the start loads the game database once; shut-down lets its record go before
// the scenes and controllers.
void LoadGameLanguageDatabase();
void ClearLanguageDatabasePersistence();
// "Game Language Database" of the main preferences, created as "english.langdb" when missing;
// empty without preferences.
String GetGameLanguageDatabaseName();
// Whether a mounted "langdb" file other than the game database (file names ignoring case) exists.
bool HasOtherLanguageDatabases();
// Writes "Properties\\Preferences\\prefs_language.prop" under the game-data folder with the
// English defaults of "Game Language Database", "System Language" and "Game Language". False when
// it cannot be written.
bool WriteDefaultLanguagePrefs();

// The character-classification locale the game language asked for last ("english" at start). A
// name recorded for the text layer, never the process locale: numbers are read and written in
// the C locale whatever the language.
const String& GetCharacterLocale();
