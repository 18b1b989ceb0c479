#include "chore/StyleGuide.h"

#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "meta/MetaClassBuilder.h"
#include "propertyset/MainPrefs.h"
#include "propertyset/PropertySet.h"

namespace {

using StatusTable = Map<String, DCArray<Ptr<ActingPaletteClass::PaletteClassStatus>>>;

StatusTable& Statuses() {
    // Never destroyed: the statuses hold controllers whose pool may be gone at exit.
    static StatusTable& sStatuses = *new StatusTable();
    return sStatuses;
}

} // namespace

void PtrModifyRefCount(ActingPaletteClass::PaletteClassStatus* status, int delta) {
    status->mRefCount += delta;
    if (status->mRefCount == 0)
        delete status;
}

// Groups -----------------------------------------------------------------------------------------

void ActingPaletteGroup::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<ActingPaletteGroup> b(description);
    b.Member<&ActingPaletteGroup::mName>("mName");
    b.Member<&ActingPaletteGroup::mUID>("mUID");
    b.Member<&ActingPaletteGroup::mIdle>("mIdle");
}

// Classes ----------------------------------------------------------------------------------------

void ActingPaletteClass::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<ActingPaletteClass> b(description);
    b.Member<&ActingPaletteClass::mName>("mName");
    b.Member<&ActingPaletteClass::mUID>("mUID");
    b.Member<&ActingPaletteClass::mAlternateNames>("mAlternateNames");
    b.Member<&ActingPaletteClass::mPaletteGroups>("mPaletteGroups");
    b.Member<&ActingPaletteClass::mDefaultPaletteGroupID>("mDefaultPaletteGroupID");
}

ActingPaletteGroup* ActingPaletteClass::FindGroup(const String& name) {
    for (int i = 0; i < mPaletteGroups.GetSize(); ++i) {
        if (mPaletteGroups[i].mName.EqualsNoCase(name))
            return &mPaletteGroups[i];
    }
    return nullptr;
}

ActingPaletteGroup* ActingPaletteClass::GetDefaultGroup() {
    for (int i = 0; i < mPaletteGroups.GetSize(); ++i) {
        if (mPaletteGroups[i].mUID == mDefaultPaletteGroupID)
            return &mPaletteGroups[i];
    }
    return mPaletteGroups.GetSize() > 0 ? &mPaletteGroups[0] : nullptr;
}

ActingPaletteClass::PaletteClassStatus* ActingPaletteClass::StartStatus(const String& actorName,
                                                                        std::int32_t dialogInstanceID,
                                                                        PlaybackController* controller) {
    auto* status = new PaletteClassStatus();
    status->mActorName = actorName;
    status->mDialogInstanceID = dialogInstanceID;
    status->mpController = controller;
    Statuses()[actorName].AppendElement(Ptr<PaletteClassStatus>(status));
    return status;
}

void ActingPaletteClass::EndDialogStatuses(std::int32_t dialogInstanceID) {
    // Taken out of the table first: a completion callback may start or end statuses itself.
    DCArray<Ptr<PaletteClassStatus>> ended;
    StatusTable& table = Statuses();
    for (auto it = table.begin(); it != table.end();) {
        DCArray<Ptr<PaletteClassStatus>>& list = it->second;
        for (int i = list.GetSize() - 1; i >= 0; --i) {
            if (list[i]->mDialogInstanceID == dialogInstanceID) {
                ended.AppendElement(list[i]);
                list.RemoveElement(i);
            }
        }
        it = list.GetSize() == 0 ? table.erase(it) : std::next(it);
    }
    for (int i = 0; i < ended.GetSize(); ++i) {
        Ptr<PlaybackController> controller = ended[i]->mpController;
        if (!controller || controller->TestFlags(PlaybackFlags::kKilled))
            continue;
        controller->CallCompletionCallbacks();
        controller->Stop();
        controller->Kill();
    }
}

void ActingPaletteClass::DeleteAllStatuses() {
    StatusTable old;
    old.swap(Statuses());
}

int ActingPaletteClass::GetStatusCount(const String& actorName) {
    const DCArray<Ptr<PaletteClassStatus>>* list = Statuses().Find(actorName);
    return list != nullptr ? list->GetSize() : 0;
}

int ActingPaletteClass::GetActorCount() {
    return static_cast<int>(Statuses().size());
}

// Guides -----------------------------------------------------------------------------------------

void StyleGuide::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<StyleGuide> b(description);
    b.Extension("style");
    b.Member<&StyleGuide::mPaletteClasses>("mPaletteClasses");
}

ActingPaletteClass* StyleGuide::FindPaletteClass(const String& name) {
    for (int i = 0; i < mPaletteClasses.GetSize(); ++i) {
        if (mPaletteClasses[i].mName.EqualsNoCase(name))
            return &mPaletteClasses[i];
    }
    for (int i = 0; i < mPaletteClasses.GetSize(); ++i) {
        const DCArray<String>& alternates = mPaletteClasses[i].mAlternateNames;
        for (int j = 0; j < alternates.GetSize(); ++j) {
            if (alternates[j].EqualsNoCase(name))
                return &mPaletteClasses[i];
        }
    }
    return nullptr;
}

Handle<StyleGuide> StyleGuide::ApplyOverrideMap(const Handle<StyleGuide>& guide) {
    return ApplyOverrideMap(guide, GetLoadedMainPrefs());
}

Handle<StyleGuide> StyleGuide::ApplyOverrideMap(const Handle<StyleGuide>& guide, PropertySet* prefs) {
    const Symbol key(kOverrideMapPrefKey);
    Handle<StyleGuideMapper> mapper;
    String mapName;
    if (prefs != nullptr && prefs->GetKeyValue(key, mapName, true)) {
        if (!mapName.empty())
            mapper.SetObject(mapName);
    } else if (prefs == nullptr || !prefs->GetKeyValue(key, mapper, true)) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "warning: style guide map not specified in prefs\n");
        return Handle<StyleGuide>();
    }
    StyleGuideMapper* map = mapper.GetObject();
    if (map == nullptr)
        return Handle<StyleGuide>();
    const Handle<StyleGuide>* replacement = map->mStyleGuideMap.Find(guide);
    return replacement != nullptr ? *replacement : Handle<StyleGuide>();
}

// Override maps ----------------------------------------------------------------------------------

void StyleGuideMapper::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<StyleGuideMapper> b(description);
    b.Extension("sgm");
    b.Member<&StyleGuideMapper::mStyleGuideMap>("mStyleGuideMap");
}
