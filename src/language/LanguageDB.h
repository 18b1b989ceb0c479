#pragma once

#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "core/LinkedList.h"
#include "core/String.h"
#include "core/UID.h"
#include "core/math/TRange.h"
#include "language/LanguageNames.h"
#include "language/LanguageRes.h"
#include "language/LocalizationRegistry.h"
#include "language/LocalizeInfo.h"
#include "meta/Flags.h"
#include "meta/Long32.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/UIDTypes.h"

#include <cstdint>
#include <vector>

// A (project, database) pair whose id range a language database also answers for.
struct ProjectDatabaseIDPair {
    static void RegisterMetaClass(MetaClassDescription* description);

    ulong32 mProjectID = 0;
    std::int32_t mDBID = -1;
};
META_TYPE_NAME(ProjectDatabaseIDPair, "struct ProjectDatabaseIDPair");

// A store of lines of the newer language system ("landb", or embedded in a dialog file) by record
// id, with the registry that names its localisation flags. Every database that exists is linked
// into one list of loaded databases, kept in most-recently-used order by the searches across it.
//
// The owner id is the database's id (the database part of the ids it makes); the generator hands
// out the local indices of new records.
//
// Thread rule: the list is guarded, so databases may be built and destroyed on job workers while
// the object cache loads them; the searches and everything that reads preferences run on the main
// thread.
class LanguageDB : public UID::Owner, public UID::Generator, public ListNode<LanguageDB> {
public:
    // mFlags: the database takes no part in the searches across the list.
    static constexpr std::uint32_t eExcluded = 0x1;

    // Empty, the current project id, appended to the list.
    LanguageDB();
    // Every stored member and the cached localisation; the copy is a new entry at the list's tail
    // and leaves the source's place alone.
    LanguageDB(const LanguageDB& other);
    // The contents; each database keeps its own place in the list.
    LanguageDB& operator=(const LanguageDB& other);
    ~LanguageDB() override;

    void* GetThis() override { return this; }
    virtual MetaClassDescription* GetMetaClassDescription();

    // Unlinks without destroying (a dialog whose lines live in an external file); nothing when not
    // linked.
    void RemoveFromLoadedList();
    bool IsInLoadedList() const;
    // Every record and both registry maps gone; the next local index back to 1.
    void Clear();
    bool IsExcluded() const { return mFlags.Test(eExcluded); }

    LanguageRes* GetRes(std::uint32_t id);
    // By "<id>.<ext>" first (a stem read as a base-10 number), then the first record whose
    // animation or voice name equals the name (ignoring case); null for an empty name.
    LanguageRes* FindResByName(const String& name);
    // True for id 0 and for ids in the range of an expanded pair; pairs whose project or database
    // is no valid id part answer for nothing.
    bool IsIDInExpandedRanges(std::uint32_t id) const;
    // The range (0, 0), then with includeExpanded the range of each valid expanded pair.
    void GetIDRanges(std::vector<TRange<std::uint32_t>>& out, bool includeExpanded) const;
    // Each record's non-zero id; without all only those outside the expanded ranges.
    void CollectRecordIDs(Set<std::uint32_t>& out, bool all) const;
    // The id of local index local made by this database in the current project. 0 when the
    // project, the database id or the index is no valid id part.
    std::uint32_t MakeRecordID(std::int32_t local) const;
    // A new empty record under the next local index; null, with one console line, when this
    // database cannot make a valid id (no database id, a project past 2047, every index used).
    LanguageRes* AddRes();
    // Recomputed from the game language and the enabled localisations at every call.
    const LocalizeInfo& GetActiveLocalizeInfo();
    LanguageRes* FindResByAlias(std::uint32_t id);

    // Across the list of loaded databases. The lookup map first (no move, no alias); then the
    // database owning the id by (project, database), then the expanded ranges, then any database;
    // excluded databases are never answers. A database found by the list walk moves to the head.
    // With followAlias a record with an alias gives the alias's record: one step, or a chain when
    // the dialog system allows endless chains, ended at a repeated id or after kMaxAliasSteps
    // (the last record reached is the answer).
    static constexpr int kMaxAliasSteps = 64;
    static LanguageRes* FindLanguageRes(std::uint32_t id, LanguageDB** outDatabase, bool followAlias);
    static LanguageRes* FindLanguageResByName(const String& name, LanguageDB** outDatabase, bool followAlias);
    static void CollectDatabasesHolding(std::uint32_t id, std::vector<LanguageDB*>& out, bool skipExcluded);
    static LanguageDB* FindByID(std::int32_t id, bool skipExcluded);
    static LanguageDB* FindDatabaseByAlias(std::uint32_t id);
    // Lower case of: base without its extension, "_", language, ".landb".
    static String MakeLanguageFileName(const String& base, const String& language);
    // The list in its current order (tests, tools).
    static std::vector<LanguageDB*> GetLoadedDatabases();

    // The project id new databases and new record ids take; 0 at start.
    static std::uint32_t GetCurrentProjectID();
    static void SetCurrentProjectID(std::uint32_t project);

    static void RegisterMetaClass(MetaClassDescription* description);

    Map<ulong32, LanguageRes> mLanguageResources;
    LocalizationRegistry mRegistry;
    LocalizeInfo mActiveLocalizeInfo; // not stored
    ulong32 mProjectID = 0;
    Flags mFlags;
    DCArray<ProjectDatabaseIDPair> mExpandedIDRanges;
};
META_TYPE_NAME(LanguageDB, "class LanguageDB");

// "Game Language" of the main preferences (parents searched); empty without it.
String GetGameLanguage();
// Lower-cases the language ("english" when empty; when running from a pack, "english" unless a
// "landb" file of that language ("*_<language>.landb") or its older game language database
// ("<language>.langdb") is mounted), stores it as "Game Language" when it differs, and
// enables its "Localized" folder when one is mounted ("Enabled Localized directory " and the
// path), then brings the open localisations in line.
void SetGameLanguage(const String& language);
// The game language when its "Localized" folder exists and it is a known language, else "english".
String GetCurrentLanguage();
