#include "dlg/data/LanguageLookupMap.h"

#include "language/LanguageDB.h"
#include "language/LanguageHooks.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"

#include <vector>

namespace {

// Loaded, or found and loads. A name found nowhere is not handed to the cache, which would
// report it as a failed load.
template <class T> T* OpenIfThere(const Handle<T>& handle) {
    if (handle.IsEmpty())
        return nullptr;
    if (handle.IsLoaded() || handle.ObjectExists())
        return handle.GetObject();
    return nullptr;
}

} // namespace

void LanguageLookupMap::DlgIDSet::Clear() {
    mhDlg = Handle<Dlg>();
    mAdditionalIDs.clear();
    mIDRange = TRange<ulong32>();
}

void LanguageLookupMap::DlgIDSet::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgIDSet> b(description);
    b.Member<&DlgIDSet::mIDRange>("mIDRange");
    b.Member<&DlgIDSet::mAdditionalIDs>("mAdditionalIDs");
    b.Member<&DlgIDSet::mhDlg>("mhDlg");
}

void LanguageLookupMap::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<LanguageLookupMap> b(description);
    b.Extension("llm");
    b.Member<&LanguageLookupMap::mIDSets>("mIDSets");
}

Handle<LanguageLookupMap> LanguageLookupMap::GetGameLookupMap() {
    return Handle<LanguageLookupMap>(String(kGameMapName));
}

Handle<Dlg> LanguageLookupMap::FindDlg(std::uint32_t id) const {
    Handle<Dlg> result;
    for (int i = 0; i < mIDSets.GetSize(); ++i) {
        const DlgIDSet& set = mIDSets[i];
        if (set.mIDRange.min <= id && id <= set.mIDRange.max) {
            result = set.mhDlg;
            if (OpenIfThere(result) != nullptr)
                return result;
        }
    }
    for (int i = 0; i < mIDSets.GetSize(); ++i) {
        const DlgIDSet& set = mIDSets[i];
        if (set.mAdditionalIDs.count(ulong32(id)) != 0) {
            result = set.mhDlg;
            if (OpenIfThere(result) != nullptr)
                return result;
        }
    }
    return result;
}

LanguageLookupMap::DlgIDSet* LanguageLookupMap::FindIDSet(const Handle<Dlg>& dlg, bool create) {
    for (int i = 0; i < mIDSets.GetSize(); ++i) {
        if (mIDSets[i].mhDlg.EqualTo(dlg))
            return &mIDSets[i];
    }
    if (!create)
        return nullptr;
    DlgIDSet* added = mIDSets.AddNewElement();
    if (added != nullptr)
        added->mhDlg = dlg;
    return added;
}

void LanguageLookupMap::UpdateDlg(const Handle<Dlg>& dlg) {
    DlgIDSet* set = FindIDSet(dlg, true);
    if (set == nullptr)
        return;
    set->mAdditionalIDs.clear();
    set->mhDlg = dlg;
    Dlg* document = OpenIfThere(dlg);
    LanguageDB* database = document != nullptr ? document->GetLanguageDB() : nullptr;
    if (database == nullptr)
        return;
    std::vector<TRange<std::uint32_t>> ranges;
    database->GetIDRanges(ranges, false);
    if (!ranges.empty())
        set->mIDRange = TRange<ulong32>{ranges.front().min, ranges.front().max};
    Set<std::uint32_t> ids;
    database->CollectRecordIDs(ids, true);
    for (std::uint32_t id : ids)
        set->mAdditionalIDs.insert(ulong32(id));
}

LanguageRes* FindLanguageResInLookupMap(std::uint32_t id, LanguageDB** database) {
    LanguageLookupMap* map = OpenIfThere(LanguageLookupMap::GetGameLookupMap());
    if (map == nullptr)
        return nullptr;
    Dlg* document = OpenIfThere(map->FindDlg(id));
    LanguageDB* owner = document != nullptr ? document->GetLanguageDB() : nullptr;
    LanguageRes* record = owner != nullptr ? owner->GetRes(id) : nullptr;
    if (record != nullptr && database != nullptr)
        *database = owner;
    return record;
}

void InstallLanguageLookupMapHook() {
    LanguageHooks hooks = GetLanguageHooks();
    hooks.mpFindInLookupMap = &FindLanguageResInLookupMap;
    SetLanguageHooks(hooks);
}
