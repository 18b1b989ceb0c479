#pragma once

#include "chore/DependencyLoader.h"
#include "core/String.h"
#include "dlg/data/DlgObjID.h"
#include "dlg/data/DlgObjIDOwner.h"
#include "dlg/data/TaskOwner.h"
#include "language/LanguageDB.h"
#include "meta/Flags.h"
#include "meta/Long32.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "resources/Handle.h"

#include <cstdint>

// A dialog document (extension "dlog"): its identity, name, the language database of its lines
// and the resources it needs. Its folders and nodes come later: a document is written with no
// folder and no node, and a file that holds some fails to read with one console line rather than
// being misread.
class Dlg : public DlgObjIDOwner, public TaskOwner {
public:
    // mFlags: the lines live in an external language database file, not in mLangDB.
    static constexpr std::uint32_t eExternalLanguageDB = 0x4;

    Dlg() = default;
    Dlg(const Dlg&) = default;
    Dlg& operator=(const Dlg&) = default;
    ~Dlg() override = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }

    // The external database when eExternalLanguageDB is set and it loads, else mLangDB.
    LanguageDB* GetLanguageDB();

    static void RegisterMetaClass(MetaClassDescription* description);
    // eMetaOpSerialize: reading empties the language database first; then the members by the
    // default walk, then the folder and node counts (0 when written). After reading with
    // eExternalLanguageDB the embedded database leaves the list of loaded databases and the
    // external one is named "<name>_<game language>.landb" and loaded.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    String mName;
    std::int32_t mVersion = 0;
    DlgObjID mDefFolderID;
    LanguageDB mLangDB;
    ulong32 mProjectID = 0;
    String mResourcePath;
    std::int32_t mChronology = 0;
    Flags mFlags;
    DependencyLoader<1> mDependencies;
    Handle<LanguageDB> mhLangDB; // not stored: the external database
};
META_TYPE_NAME(Dlg, "class Dlg");
