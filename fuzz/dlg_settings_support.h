#pragma once

// What the dlg_settings fuzz target reads and its seed writer writes: the dialog system settings
// ("dss") with their two group maps.
#include "dlg/data/DlgSystemSettings.h"
#include "record_stream_support.h"

namespace DlgSettingsFuzz {

// A user map with a current and a version-1 group and a production map with one node-type group.
inline void Fill(DlgSystemSettings& settings) {
    DlgObjectPropsMap::GroupDefinition* all = settings.mPropsMapUser.AddGroupDefinition();
    all->mGroupCat = DlgObjectPropsMap::eAllObjects;
    DlgObjectPropsMap::GroupDefinition* old = settings.mPropsMapUser.AddGroupDefinition();
    old->mVer = 1;
    old->mGroupCat = 3;
    old->miUniqueID = 9;
    DlgObjectPropsMap::GroupDefinition* exchanges = settings.mPropsMapProduction.AddGroupDefinition();
    exchanges->mGroupCat = 4;
    exchanges->miUniqueID = UID::Owner::kNoID;
}

} // namespace DlgSettingsFuzz
