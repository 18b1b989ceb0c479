#pragma once

#include "containers/DCArray.h"
#include "containers/Set.h"
#include "core/math/TRange.h"
#include "dlg/data/Dlg.h"
#include "meta/Long32.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "resources/Handle.h"

#include <cstdint>

class LanguageDB;
class LanguageRes;

// Which dialog document holds a line id (extension "llm"; the game's map is "LanguageLookup.llm"):
// the document's own language database then holds the record. The newer language system asks it
// before searching the loaded databases. Main thread only.
class LanguageLookupMap {
public:
    static constexpr const char* kGameMapName = "LanguageLookup.llm";

    // One document's ids: a block (inclusive at both ends) and further ids outside it.
    struct DlgIDSet {
        // Range 0..0, no further ids, no document.
        void Clear();

        static void RegisterMetaClass(MetaClassDescription* description);

        TRange<ulong32> mIDRange;
        Set<ulong32> mAdditionalIDs;
        Handle<Dlg> mhDlg;
    };

    static Handle<LanguageLookupMap> GetGameLookupMap();

    // The document holding the id: every entry's block first, then every entry's further ids,
    // each in entry order; the first match whose document loads wins. Without one, the last
    // match (a document that does not load), or the empty handle.
    Handle<Dlg> FindDlg(std::uint32_t id) const;
    // Rebuilds the document's entry (made when absent) from its language database: the block
    // from its first unexpanded range, the further ids from its records.
    void UpdateDlg(const Handle<Dlg>& dlg);
    // The entry of the document (handle equality); a new default one pointed at it when create
    // is set (null when the array cannot grow), else null.
    DlgIDSet* FindIDSet(const Handle<Dlg>& dlg, bool create);

    static void RegisterMetaClass(MetaClassDescription* description);

    DCArray<DlgIDSet> mIDSets;
};
META_TYPE_NAME(LanguageLookupMap::DlgIDSet, "struct LanguageLookupMap::DlgIDSet");
META_TYPE_NAME(LanguageLookupMap, "class LanguageLookupMap");

// The record of id in the language database of the document the game map names for it, with that
// database; null when the map, the document or the record is missing (nothing logged).
LanguageRes* FindLanguageResInLookupMap(std::uint32_t id, LanguageDB** database);
// Sets the language library's lookup-map hook to FindLanguageResInLookupMap.
void InstallLanguageLookupMapHook();
