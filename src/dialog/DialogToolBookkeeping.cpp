// The editing tool's bookkeeping of the language records dialog resources use.
#include "dialog/DialogToolBookkeeping.h"

#include "dialog/DialogResource.h"
#include "language/LanguageResourceProxy.h"
#include "meta/TypedObjectCollection.h"
#include "resources/FileSysBase.h"
#include "resources/Handle.h"

namespace {

// Calls step(element) for every element, kind by kind in the order dialogs, branches, items,
// exchanges, lines, texts, each kind in ascending id order.
template <class Step> void ForEachElement(DialogResource& resource, Step&& step) {
    const auto each = [&](auto& map) {
        for (auto& entry : map) {
            if (entry.second != nullptr)
                step(*entry.second);
        }
    };
    each(resource.mResDialogs);
    each(resource.mResBranches);
    each(resource.mResItems);
    each(resource.mResExchanges);
    each(resource.mResLines);
    each(resource.mResTexts);
}

// Every language proxy inside the element's own members (children held by id are not reached).
template <class T, class Step> void ForEachProxy(T& element, Step&& step) {
    TypedObjectCollection proxies(GetMetaClassDescription<LanguageResourceProxy>());
    Meta::CollectTyped request;
    request.mpCollection = &proxies;
    request.mpWanted = proxies.mpWanted;
    Meta::PerformOperation(&element, GetMetaClassDescription<T>(), nullptr, eMetaOpCollectTyped, &request);
    for (int i = 0; i < proxies.GetCount(); ++i)
        step(*static_cast<LanguageResourceProxy*>(proxies.GetItem(i)));
}

// Calls step(resource, file name) for every dialog resource of the mounted folders.
template <class Step> void ForEachDialogResource(Step&& step) {
    FileSysBase* files = FileSysBase::Get();
    const char* extension = GetMetaClassDescription<DialogResource>()->mpExt;
    if (files == nullptr || extension == nullptr)
        return;
    Set<String> names;
    files->CollectFileNames(names, String("*.*"));
    for (const String& name : names) {
        if (!name.Extension().EqualsNoCase(String(extension)))
            continue;
        const String fileName = name.FileName();
        Handle<DialogResource> handle(fileName);
        if (DialogResource* resource = handle.GetObject())
            step(*resource, fileName);
    }
}

} // namespace

void DialogResource::CollectLanguageResourceIDs(DArray<int>& ids, bool linesOnly) {
    ForEachElement(*this, [&](DialogBase& element) {
        DArray<int> found;
        element.CollectLangResIDs(found, linesOnly, false);
        for (int id : found) {
            if (!DialogIdListHolds(ids, id))
                ids.Add(id);
        }
    });
}

void DialogResource::CountLanguageResourceIDs(LangResRefCounts& counts) {
    ForEachElement(*this, [&](DialogBase& element) { element.CountLangResRefs(counts, false, false); });
}

int DialogResource::CountLanguageResourceIDUses(int id) {
    int uses = 0;
    const auto countKind = [&](auto& map) {
        LangResRefCounts counts(11);
        for (auto& entry : map) {
            if (entry.second != nullptr)
                entry.second->CountLangResRefs(counts, false, false);
        }
        const auto found = counts.find(id);
        if (found != counts.end())
            uses += found->second;
    };
    countKind(mResDialogs);
    countKind(mResBranches);
    countKind(mResItems);
    countKind(mResExchanges);
    countKind(mResLines);
    countKind(mResTexts);
    return uses;
}

void DialogResource::RemapLanguageResourceID(int oldID, int newID) {
    ForEachElement(*this, [&](auto& element) {
        ForEachProxy(element, [&](LanguageResourceProxy& proxy) {
            if (proxy.mLangID == oldID)
                proxy.mLangID = newID;
        });
    });
}

void DialogResource::DetachLanguageResources() {
    ForEachElement(*this, [&](auto& element) {
        ForEachProxy(element, [](LanguageResourceProxy& proxy) {
            // Unlink reads the record a last time, then drops the id and marks the proxy.
            if (proxy.HasRecord())
                proxy.Unlink();
        });
    });
}

void DialogResource::CollectExchangeChoreNames(Set<String>& names) {
    for (auto& entry : mResExchanges) {
        if (entry.second == nullptr || entry.second->mhChore.IsEmpty())
            continue;
        const String& name = entry.second->mhChore.GetObjectName();
        if (!name.empty())
            names.insert(name);
    }
}

MetaOpResult DialogResource::CollectTyped(Meta::CollectTyped& request) {
    MetaOpResult result =
        Meta::MetaOperation_CollectTyped(this, GetMetaClassDescription<DialogResource>(), nullptr, &request);
    // Every element is visited here, so containers must not reach their children again.
    Meta::CollectTyped own = request;
    own.mFlags = static_cast<std::uint8_t>(own.mFlags & ~kCollectThroughIds);
    ForEachElement(*this, [&](auto& element) {
        using T = std::remove_reference_t<decltype(element)>;
        if (Meta::PerformOperation(&element, GetMetaClassDescription<T>(), nullptr, eMetaOpCollectTyped, &own) ==
            eMetaOp_Fail)
            result = eMetaOp_Fail;
    });
    return result;
}

MetaOpResult DialogResource::MetaOperation_CollectTyped(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                        void* userData) {
    auto* resource = static_cast<DialogResource*>(object);
    auto* request = static_cast<Meta::CollectTyped*>(userData);
    if (resource == nullptr || request == nullptr)
        return eMetaOp_Fail;
    return resource->CollectTyped(*request);
}

namespace DialogToolBookkeeping {

void CollectLanguageResourceIDsOfAllDialogs(DArray<int>& ids, bool linesOnly) {
    ForEachDialogResource(
        [&](DialogResource& resource, const String&) { resource.CollectLanguageResourceIDs(ids, linesOnly); });
}

void CountLanguageResourceIDsOfAllDialogs(LangResRefCounts& counts) {
    ForEachDialogResource([&](DialogResource& resource, const String&) { resource.CountLanguageResourceIDs(counts); });
}

void CollectLanguageResourceIDsByDialog(Map<String, DArray<int>>& lists, bool linesOnly) {
    ForEachDialogResource([&](DialogResource& resource, const String& fileName) {
        DArray<int>& ids = lists[fileName];
        ids.Clear();
        resource.CollectLanguageResourceIDs(ids, linesOnly);
    });
}

} // namespace DialogToolBookkeeping
