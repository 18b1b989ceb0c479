#include "dialog/DialogModule.h"

#include "app/DefaultPropertyFile.h"
#include "dialog/DialogResource.h"
#include "resources/FileSysBase.h"
#include "resources/Handle.h"
#include "scene/AgentModules.h"

void DialogModule::AddModuleKeys(PropertySet& file) {
    file.SetKeyValue(Symbol(kResourceKey), Handle<DialogResource>(), true);
    file.SetKeyValue(Symbol(kNameKey), String(kDefaultName), true);
    file.SetKeyValue(Symbol(kBranchKey), String(), true);
}

bool DialogModule::WriteModuleProperties() {
    return WriteDefaultPropertyFile(FileSysBase::kRootGameData, "game data folder", String(kModulePropertyFolder),
                                    kModuleFile, [](PropertySet& set) {
                                        AddModuleKeys(set);
                                        set.mPropertyFlags.Set(PropertySet::kFlagLoadedFromFile);
                                    });
}
