#include "dialog/DialogResource.h"

#include "core/Console.h"
#include "language/LanguageDatabase.h"
#include "meta/Long32.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "propertyset/PropertySet.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "services/Rule.h"

#include <new>
#include <unordered_set>
#include <vector>

namespace {

template <class T> Ptr<T> Lookup(const Map<int, Ptr<T>>& map, int id) {
    const auto found = map.find(id);
    return found != map.end() ? found->second : Ptr<T>();
}

template <class T> Ptr<T> ElementAt(const Map<int, Ptr<T>>& map, const DArray<int>& ids, int index) {
    if (index < 0 || index >= ids.GetSize())
        return nullptr;
    return Lookup(map, ids[index]);
}

template <class T> Ptr<T> FindListedByName(const Map<int, Ptr<T>>& map, const DArray<int>& ids, const String& name) {
    for (int id : ids) {
        Ptr<T> element = Lookup(map, id);
        if (element != nullptr && element->mName.EqualsNoCase(name))
            return element;
    }
    return nullptr;
}

template <class T> Ptr<T> FindByUID(const Map<int, Ptr<T>>& map, std::uint32_t uid) {
    for (const auto& entry : map) {
        if (entry.second != nullptr && entry.second->mUID == uid)
            return entry.second;
    }
    return nullptr;
}

template <class T> Ptr<T> FindByTask(const Map<int, Ptr<T>>& map, std::uint32_t task) {
    for (const auto& entry : map) {
        if (entry.second != nullptr && entry.second->mTaskID == task)
            return entry.second;
    }
    return nullptr;
}

template <class T> int FindKey(const Map<int, Ptr<T>>& map, const T* element) {
    if (element == nullptr)
        return 0;
    for (const auto& entry : map) {
        if (entry.second.Get() == element)
            return entry.first;
    }
    return 0;
}

template <class T> int NextFreeID(const Map<int, Ptr<T>>& map, std::int32_t& counter) {
    if (counter < 1)
        counter = 1;
    // Every step passes one id in use, so more steps than entries means every id is taken.
    for (std::size_t steps = 0; steps <= map.size(); ++steps) {
        if (map.find(counter) == map.end())
            return counter;
        counter = counter == DialogResource::kMaxID ? 1 : counter + 1;
    }
    return 0;
}

void RemoveFromList(DArray<int>& ids, int id) {
    for (int i = ids.GetSize() - 1; i >= 0; --i) {
        if (ids[i] == id)
            ids.RemoveElement(i);
    }
}

// Erases the entry, removes the children and deletes the element; nothing for an unknown id.
template <class T> void RemoveElement(Map<int, Ptr<T>>& map, int id) {
    const auto found = map.find(id);
    if (found == map.end())
        return;
    T* element = found->second.Get();
    map.erase(found);
    if (element != nullptr) {
        element->RemoveAllChildren();
        delete element;
    }
}

template <class T> void DeleteAll(Map<int, Ptr<T>>& map) {
    for (auto& entry : map)
        delete entry.second.Get();
    map.clear();
}

// Enters element under a fresh id of the kind; 0 and the element deleted when none is left or
// the map has no room.
template <class T> int Enter(Map<int, Ptr<T>>& map, std::int32_t& counter, T* element, T** out) {
    if (out != nullptr)
        *out = nullptr;
    if (element == nullptr)
        return 0;
    const int id = NextFreeID(map, counter);
    if (id == 0) {
        delete element;
        return 0;
    }
    map[id] = element;
    if (out != nullptr)
        *out = element;
    return id;
}

template <class T> void WriteKind(MetaStream& stream, Map<int, Ptr<T>>& map, bool& ok) {
    for (auto& entry : map) {
        std::int32_t id = entry.first;
        ok &= stream.Serialize(id);
    }
    MetaClassDescription* type = GetMetaClassDescription<T>();
    for (auto& entry : map)
        ok &= Meta::PerformSerialize(entry.second.Get(), type, nullptr, stream) != eMetaOp_Fail;
}

// Reads count ids, then count records of the kind. A later record under an id already read
// takes the entry and the earlier element is deleted (with a line).
template <class T>
void ReadKind(MetaStream& stream, DialogResource& resource, Map<int, Ptr<T>>& map, std::uint32_t count, bool& ok) {
    std::vector<std::int32_t> ids;
    ids.reserve(count);
    for (std::uint32_t i = 0; i < count && !stream.HasFailed(); ++i) {
        std::int32_t id = 0;
        ok &= stream.Serialize(id);
        ids.push_back(id);
    }
    MetaClassDescription* type = GetMetaClassDescription<T>();
    std::vector<T*> elements;
    elements.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size() && !stream.HasFailed(); ++i) {
        auto* element = new (std::nothrow) T();
        if (element == nullptr) {
            ok = false;
            break;
        }
        element->SetResource(&resource);
        if (Meta::PerformSerialize(element, type, nullptr, stream) == eMetaOp_Fail)
            ok = false;
        if (stream.HasFailed()) {
            // A record cut short is not kept.
            delete element;
            break;
        }
        element->SetResource(&resource);
        elements.push_back(element);
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
        Ptr<T>& slot = map[ids[i]];
        if (slot != nullptr) {
            ConsoleLog(ConsoleLevel::kMessage, DialogResource::kChannel,
                       "Dialog resource %s stores id %d twice; the later element replaces the earlier\n",
                       resource.mName.c_str(), ids[i]);
            delete slot.Get();
        }
        slot = elements[i];
    }
}

// Removes every element of the map (ascending ids) whose id used does not hold, each after its
// log line. The victims are listed first: a removal changes the map.
template <class T, class Log>
void PurgeKind(DialogResource& resource, Map<int, Ptr<T>>& map, const std::unordered_set<int>& used,
               void (DialogResource::*remove)(int), Log log) {
    std::vector<int> victims;
    for (const auto& entry : map) {
        if (used.count(entry.first) == 0)
            victims.push_back(entry.first);
    }
    for (int id : victims) {
        log(Lookup(map, id).Get());
        (resource.*remove)(id);
    }
}

template <class T> void NameRules(Map<int, Ptr<T>>& map) {
    for (auto& entry : map) {
        if (entry.second != nullptr && entry.second->mFlags.Test(DialogBase::kFlagHasRule))
            entry.second->UpdateRuleName();
    }
}

// Empty persistent set cached under name, unless one is cached already; the set for keys.
PropertySet* CreateDefaultProps(const char* name) {
    ObjCacheMgr* cache = ObjCacheMgr::Get();
    if (cache == nullptr || cache->ExistObject(String(name)))
        return nullptr;
    auto* props = new PropertySet();
    Handle<PropertySet> handle = cache->AddCachedObject<PropertySet>(String(name), props);
    if (handle.GetObject() != props) {
        delete props;
        return nullptr;
    }
    handle.GetObjectInfo()->SetPersistent(true);
    return props;
}

} // namespace

DialogResource::~DialogResource() {
    ClearAll();
}

Ptr<DialogDialog> DialogResource::GetDialog(int id) const {
    return Lookup(mResDialogs, id);
}
Ptr<DialogBranch> DialogResource::GetBranch(int id) const {
    return Lookup(mResBranches, id);
}
Ptr<DialogItem> DialogResource::GetItem(int id) const {
    return Lookup(mResItems, id);
}
Ptr<DialogExchange> DialogResource::GetExchange(int id) const {
    return Lookup(mResExchanges, id);
}
Ptr<DialogLine> DialogResource::GetLine(int id) const {
    return Lookup(mResLines, id);
}
Ptr<DialogText> DialogResource::GetText(int id) const {
    return Lookup(mResTexts, id);
}

Ptr<DialogDialog> DialogResource::GetDialogAt(int index) const {
    return ElementAt(mResDialogs, mDialogs, index);
}
Ptr<DialogItem> DialogResource::GetSoloItemAt(int index) const {
    return ElementAt(mResItems, mSoloItems, index);
}
Ptr<DialogText> DialogResource::GetTextAt(int index) const {
    return ElementAt(mResTexts, mTexts, index);
}

Ptr<DialogDialog> DialogResource::FindDialogByName(const String& name) const {
    return FindListedByName(mResDialogs, mDialogs, name);
}

Ptr<DialogItem> DialogResource::FindSoloItemByName(const String& name, bool playableOnly) const {
    for (int id : mSoloItems) {
        Ptr<DialogItem> item = GetItem(id);
        if (item != nullptr && item->mName.EqualsNoCase(name) && (!playableOnly || item->IsPlayable()))
            return item;
    }
    return nullptr;
}

Ptr<DialogText> DialogResource::FindTextByName(const String& name) const {
    return FindListedByName(mResTexts, mTexts, name);
}

Ptr<DialogDialog> DialogResource::FindDialogByUID(std::uint32_t uid) const {
    return FindByUID(mResDialogs, uid);
}
Ptr<DialogBranch> DialogResource::FindBranchByUID(std::uint32_t uid) const {
    return FindByUID(mResBranches, uid);
}
Ptr<DialogItem> DialogResource::FindItemByUID(std::uint32_t uid) const {
    return FindByUID(mResItems, uid);
}
Ptr<DialogExchange> DialogResource::FindExchangeByUID(std::uint32_t uid) const {
    return FindByUID(mResExchanges, uid);
}
Ptr<DialogLine> DialogResource::FindLineByUID(std::uint32_t uid) const {
    return FindByUID(mResLines, uid);
}
Ptr<DialogText> DialogResource::FindTextByUID(std::uint32_t uid) const {
    return FindByUID(mResTexts, uid);
}

Ptr<DialogBase> DialogResource::FindElementByUID(std::uint32_t uid) const {
    if (Ptr<DialogBase> found = FindDialogByUID(uid))
        return found;
    if (Ptr<DialogBase> found = FindBranchByUID(uid))
        return found;
    if (Ptr<DialogBase> found = FindItemByUID(uid))
        return found;
    if (Ptr<DialogBase> found = FindExchangeByUID(uid))
        return found;
    if (Ptr<DialogBase> found = FindLineByUID(uid))
        return found;
    return FindTextByUID(uid);
}

Ptr<DialogDialog> DialogResource::FindDialogByTaskID(std::uint32_t task) const {
    return FindByTask(mResDialogs, task);
}
Ptr<DialogItem> DialogResource::FindItemByTaskID(std::uint32_t task) const {
    return FindByTask(mResItems, task);
}

int DialogResource::GetDialogID(const DialogDialog* dialog) const {
    return FindKey(mResDialogs, dialog);
}
int DialogResource::GetBranchID(const DialogBranch* branch) const {
    return FindKey(mResBranches, branch);
}
int DialogResource::GetItemID(const DialogItem* item) const {
    return FindKey(mResItems, item);
}
int DialogResource::GetExchangeID(const DialogExchange* exchange) const {
    return FindKey(mResExchanges, exchange);
}
int DialogResource::GetLineID(const DialogLine* line) const {
    return FindKey(mResLines, line);
}
int DialogResource::GetTextID(const DialogText* text) const {
    return FindKey(mResTexts, text);
}

int DialogResource::NextDialogID() {
    return NextFreeID(mResDialogs, miNextDialogID);
}
int DialogResource::NextBranchID() {
    return NextFreeID(mResBranches, miNextBranchID);
}
int DialogResource::NextItemID() {
    return NextFreeID(mResItems, miNextItemID);
}
int DialogResource::NextExchangeID() {
    return NextFreeID(mResExchanges, miNextExchangeID);
}
int DialogResource::NextLineID() {
    return NextFreeID(mResLines, miNextLineID);
}
int DialogResource::NextTextID() {
    return NextFreeID(mResTexts, miNextTextID);
}

int DialogResource::NextChoreID() {
    miNextChoreID = miNextChoreID == kMaxID ? 1 : miNextChoreID + 1;
    return miNextChoreID;
}

int DialogResource::EnterDialog(DialogDialog* dialog, DialogDialog** out) {
    return Enter(mResDialogs, miNextDialogID, dialog, out);
}
int DialogResource::EnterBranch(DialogBranch* branch, DialogBranch** out) {
    return Enter(mResBranches, miNextBranchID, branch, out);
}
int DialogResource::EnterItem(DialogItem* item, DialogItem** out) {
    return Enter(mResItems, miNextItemID, item, out);
}
int DialogResource::EnterExchange(DialogExchange* exchange, DialogExchange** out) {
    return Enter(mResExchanges, miNextExchangeID, exchange, out);
}
int DialogResource::EnterLine(DialogLine* line, DialogLine** out) {
    return Enter(mResLines, miNextLineID, line, out);
}
int DialogResource::EnterText(DialogText* text, DialogText** out) {
    return Enter(mResTexts, miNextTextID, text, out);
}

int DialogResource::NewDialog(const String& name, DialogDialog** out) {
    DialogDialog* dialog = nullptr;
    const int id = EnterDialog(new (std::nothrow) DialogDialog(this, name), &dialog);
    if (id != 0 && !mDialogs.Add(id)) {
        RemoveResDialog(id);
        return 0;
    }
    if (out != nullptr)
        *out = id != 0 ? dialog : nullptr;
    return id;
}

int DialogResource::NewBranch(DialogBranch** out) {
    return EnterBranch(new (std::nothrow) DialogBranch(this, String()), out);
}

int DialogResource::NewItem(DialogItem** out) {
    return EnterItem(new (std::nothrow) DialogItem(this, String()), out);
}

int DialogResource::NewSoloItem(const String& name, DialogItem** out) {
    DialogItem* item = nullptr;
    const int id = NewItem(&item);
    if (id != 0 && !mSoloItems.Add(id)) {
        RemoveResItem(id);
        return 0;
    }
    if (item != nullptr)
        item->mName = name;
    if (out != nullptr)
        *out = id != 0 ? item : nullptr;
    return id;
}

int DialogResource::NewExchange(DialogExchange** out) {
    return EnterExchange(new (std::nothrow) DialogExchange(this), out);
}

int DialogResource::NewLine(DialogLine** out) {
    return EnterLine(new (std::nothrow) DialogLine(this), out);
}

int DialogResource::NewText(const String& name, DialogText** out) {
    DialogText* text = nullptr;
    const int id = EnterText(new (std::nothrow) DialogText(this, name), &text);
    if (id != 0 && !mTexts.Add(id)) {
        RemoveResText(id);
        return 0;
    }
    if (out != nullptr)
        *out = id != 0 ? text : nullptr;
    return id;
}

void DialogResource::UpdateAllStyleOverrides() {
    const StyleOverrideMap none;
    // The lists are copied: a pass must not see them change under it.
    const DArray<int> dialogs = mDialogs;
    for (int id : dialogs) {
        if (Ptr<DialogDialog> dialog = GetDialog(id))
            dialog->UpdateStyleOverrides(none);
    }
    const DArray<int> items = mSoloItems;
    for (int id : items) {
        if (Ptr<DialogItem> item = GetItem(id))
            item->UpdateStyleOverrides(none);
    }
}

void DialogResource::RemoveResDialog(int id) {
    RemoveElement(mResDialogs, id);
    RemoveFromList(mDialogs, id);
}
void DialogResource::RemoveResBranch(int id) {
    RemoveElement(mResBranches, id);
}
void DialogResource::RemoveResItem(int id) {
    RemoveElement(mResItems, id);
    RemoveFromList(mSoloItems, id);
}
void DialogResource::RemoveResExchange(int id) {
    RemoveElement(mResExchanges, id);
}
void DialogResource::RemoveResLine(int id) {
    RemoveElement(mResLines, id);
}
void DialogResource::RemoveResText(int id) {
    RemoveElement(mResTexts, id);
    RemoveFromList(mTexts, id);
}

void DialogResource::RemoveUnreferenced() {
    const char* resource = mName.c_str();
    std::unordered_set<int> used(mDialogs.begin(), mDialogs.end());
    PurgeKind(*this, mResDialogs, used, &DialogResource::RemoveResDialog, [resource](const DialogDialog* dialog) {
        ConsoleLog(ConsoleLevel::kMessage, kChannel, "Removing unreferenced dialog %s from resource %s\n",
                   dialog != nullptr ? dialog->mName.c_str() : "", resource);
    });

    used.clear();
    for (const auto& entry : mResDialogs) {
        if (entry.second != nullptr)
            used.insert(entry.second->mBranches.begin(), entry.second->mBranches.end());
    }
    PurgeKind(*this, mResBranches, used, &DialogResource::RemoveResBranch, [resource](const DialogBranch* branch) {
        ConsoleLog(ConsoleLevel::kMessage, kChannel, "Removing unreferenced dialog branch %s from resource %s\n",
                   branch != nullptr ? branch->mName.c_str() : "", resource);
    });

    used.clear();
    used.insert(mSoloItems.begin(), mSoloItems.end());
    for (const auto& entry : mResBranches) {
        if (entry.second == nullptr)
            continue;
        used.insert(entry.second->mItems.begin(), entry.second->mItems.end());
        used.insert(entry.second->mEnterItems.begin(), entry.second->mEnterItems.end());
        used.insert(entry.second->mExitItems.begin(), entry.second->mExitItems.end());
    }
    PurgeKind(*this, mResItems, used, &DialogResource::RemoveResItem, [resource](const DialogItem* item) {
        ConsoleLog(ConsoleLevel::kMessage, kChannel, "Removing unreferenced dialog item %s from resource %s\n",
                   item != nullptr ? item->mName.c_str() : "", resource);
    });

    used.clear();
    for (const auto& entry : mResItems) {
        if (entry.second != nullptr)
            used.insert(entry.second->mExchanges.begin(), entry.second->mExchanges.end());
    }
    PurgeKind(*this, mResExchanges, used, &DialogResource::RemoveResExchange, [resource](const DialogExchange*) {
        ConsoleLog(ConsoleLevel::kMessage, kChannel, "Removing unreferenced dialog exchange from resource %s\n",
                   resource);
    });

    used.clear();
    for (const auto& entry : mResExchanges) {
        if (entry.second == nullptr)
            continue;
        for (const DialogExchange::ExchangeElem& elem : entry.second->mElems) {
            if (elem.mType == DialogExchange::ExchangeElem::eLine)
                used.insert(elem.mID);
        }
    }
    PurgeKind(*this, mResLines, used, &DialogResource::RemoveResLine, [resource](DialogLine* line) {
        const String text = line != nullptr ? line->mLangResProxy.GetText(true) : String();
        ConsoleLog(ConsoleLevel::kMessage, kChannel, "Removing unreferenced dialog line %s from resource %s\n",
                   text.c_str(), resource);
    });

    used.clear();
    used.insert(mTexts.begin(), mTexts.end());
    PurgeKind(*this, mResTexts, used, &DialogResource::RemoveResText, [resource](const DialogText* text) {
        ConsoleLog(ConsoleLevel::kMessage, kChannel, "Removing unreferenced text %s from resource %s\n",
                   text != nullptr ? text->mName.c_str() : "", resource);
    });
}

void DialogResource::ClearAll() {
    DeleteAll(mResDialogs);
    DeleteAll(mResBranches);
    DeleteAll(mResItems);
    DeleteAll(mResExchanges);
    DeleteAll(mResLines);
    DeleteAll(mResTexts);
}

void DialogResource::UpdateParentLinks() {
    for (int id : mDialogs) {
        if (Ptr<DialogDialog> dialog = GetDialog(id))
            dialog->UpdateParentLinks();
    }
    for (int id : mSoloItems) {
        if (Ptr<DialogItem> item = GetItem(id))
            item->UpdateParentLinks();
    }
}

bool DialogResource::ShareAllLanguageResources() {
    DArray<int> gathered;
    CollectLanguageResourceIDs(gathered, false);

    LanguageDatabase* database = GetGameLanguageDatabase().GetObject();
    if (database == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "DialogResource::ShareAllLanguageResources Error, unable to open language database\n");
        return false;
    }
    for (int id : gathered) {
        if (Ptr<LanguageResource> record = database->GetResource(id)) {
            record->SetShared(true);
        } else {
            ConsoleLog(ConsoleLevel::kMessage, nullptr,
                       "Warning, bad Language Resource ID: %d found in ShareAllLanguageResources\n", id);
        }
    }
    return true;
}

void DialogResource::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DialogResource> b(description);
    b.Extension("dlg");
    b.Member<&DialogResource::miNextDialogID>("miNextDialogID");
    b.Member<&DialogResource::miNextBranchID>("miNextBranchID");
    b.Member<&DialogResource::miNextItemID>("miNextItemID");
    b.Member<&DialogResource::miNextExchangeID>("miNextExchangeID");
    b.Member<&DialogResource::miNextLineID>("miNextLineID");
    b.Member<&DialogResource::miNextTextID>("miNextTextID");
    b.Member<&DialogResource::miNextChoreID>("miNextChoreID");
    b.Member<&DialogResource::mDialogs>("mDialogs");
    b.Member<&DialogResource::mSoloItems>("mSoloItems");
    b.Member<&DialogResource::mTexts>("mTexts");
    b.Member<&DialogResource::mProjectID>("mProjectID");
    b.Member<&DialogResource::mResourcePath>("mResourcePath");
    b.Member<&DialogResource::mTaskID>("mTaskID");
    b.Member<&DialogResource::mResDialogs>("mResDialogs", kMetaMemberNotSerialized);
    b.Member<&DialogResource::mResBranches>("mResBranches", kMetaMemberNotSerialized);
    b.Member<&DialogResource::mResItems>("mResItems", kMetaMemberNotSerialized);
    b.Member<&DialogResource::mResExchanges>("mResExchanges", kMetaMemberNotSerialized);
    b.Member<&DialogResource::mResLines>("mResLines", kMetaMemberNotSerialized);
    b.Member<&DialogResource::mResTexts>("mResTexts", kMetaMemberNotSerialized);
    b.Operation<eMetaOpSerialize>(&DialogResource::MetaOperation_Serialize);
    b.Operation<eMetaOpSetObjectName>(&DialogResource::MetaOperation_SetObjectName);
    b.Operation<eMetaOpCollectTyped>(&DialogResource::MetaOperation_CollectTyped);
    b.Operation<eMetaOpReserved16>(&Meta::MetaOperation_Succeed);
}

MetaOpResult DialogResource::MetaOperation_SetObjectName(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                         void* userData) {
    auto* resource = static_cast<DialogResource*>(object);
    auto* name = static_cast<String*>(userData);
    if (resource == nullptr || name == nullptr)
        return eMetaOp_Fail;
    resource->mName = *name;
    return eMetaOp_Succeed;
}

MetaOpResult DialogResource::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                     MetaMemberDescription* member, void* userData) {
    auto* resource = static_cast<DialogResource*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (resource == nullptr || stream == nullptr)
        return eMetaOp_Fail;

    bool ok = true;
    if (stream->IsWrite()) {
        resource->RemoveUnreferenced();
        resource->mName = stream->GetFileName().FileName();
        ok &= Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail;
        std::uint32_t counts[] = {
            static_cast<std::uint32_t>(resource->mResDialogs.size()),
            static_cast<std::uint32_t>(resource->mResBranches.size()),
            static_cast<std::uint32_t>(resource->mResItems.size()),
            static_cast<std::uint32_t>(resource->mResExchanges.size()),
            static_cast<std::uint32_t>(resource->mResLines.size()),
            static_cast<std::uint32_t>(resource->mResTexts.size()),
        };
        for (std::uint32_t& count : counts)
            ok &= stream->Serialize(count);
        // Lines are stored without rules: emptied here, dropped by the element's own write.
        for (auto& entry : resource->mResLines) {
            if (entry.second != nullptr && entry.second->GetRule() != nullptr)
                entry.second->GetRule()->ClearItems();
        }
        WriteKind(*stream, resource->mResDialogs, ok);
        WriteKind(*stream, resource->mResBranches, ok);
        WriteKind(*stream, resource->mResItems, ok);
        WriteKind(*stream, resource->mResExchanges, ok);
        WriteKind(*stream, resource->mResLines, ok);
        WriteKind(*stream, resource->mResTexts, ok);
        return ok && !stream->HasFailed() ? eMetaOp_Succeed : eMetaOp_Fail;
    }

    resource->mName = stream->GetFileName().FileName();
    ok &= Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail;
    std::uint32_t counts[6] = {};
    for (std::uint32_t& count : counts)
        ok &= stream->Serialize(count);
    // Every element takes at least its 4-byte id, so a count the bytes left cannot hold is damage.
    std::uint64_t total = 0;
    for (std::uint32_t count : counts)
        total += count;
    if (ok && !stream->HasFailed() && total * 4 > stream->GetBytesLeft()) {
        stream->Fail("dialog resource counts %llu elements, more than the bytes left hold",
                     static_cast<unsigned long long>(total));
        ok = false;
    }
    if (ok && !stream->HasFailed()) {
        ReadKind(*stream, *resource, resource->mResDialogs, counts[0], ok);
        ReadKind(*stream, *resource, resource->mResBranches, counts[1], ok);
        ReadKind(*stream, *resource, resource->mResItems, counts[2], ok);
        ReadKind(*stream, *resource, resource->mResExchanges, counts[3], ok);
        ReadKind(*stream, *resource, resource->mResLines, counts[4], ok);
        ReadKind(*stream, *resource, resource->mResTexts, counts[5], ok);
    }
    resource->RemoveUnreferenced();
    resource->UpdateParentLinks();
    NameRules(resource->mResDialogs);
    NameRules(resource->mResBranches);
    NameRules(resource->mResItems);
    NameRules(resource->mResExchanges);
    NameRules(resource->mResLines);
    NameRules(resource->mResTexts);
    return ok && !stream->HasFailed() ? eMetaOp_Succeed : eMetaOp_Fail;
}

void CreateDialogDefaultProps() {
    CreateDefaultProps(DialogDialog::kDefaultPropsName);
    if (PropertySet* item = CreateDefaultProps(DialogItem::kDefaultPropsName)) {
        item->SetKeyValue<bool>(Symbol("dlg visible"), true, true);
        item->SetKeyValue<int>(Symbol("dlg current exchange index"), 0, true);
        item->SetKeyValue<bool>(Symbol("dlg visited"), false, true);
        item->SetKeyValue<DCArray<ulong32>>(Symbol("dlg used exchange IDs"), DCArray<ulong32>(), true);
    }
    CreateDefaultProps(DialogBranch::kDefaultPropsName);
    CreateDefaultProps(DialogExchange::kDefaultPropsName);
    CreateDefaultProps(DialogLine::kDefaultPropsName);
}
