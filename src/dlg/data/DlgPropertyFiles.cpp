#include "dlg/data/DlgPropertyFiles.h"

#include "app/DefaultPropertyFile.h"
#include "core/Symbol.h"
#include "language/LanguageResProxy.h"
#include "propertyset/PropertySet.h"
#include "render/Z4Texture.h"
#include "resources/FileSysBase.h"
#include "resources/Handle.h"

bool WriteDlgPrefsDefaults() {
    return WriteDefaultPropertyFile(FileSysBase::kRootGameData, "game data folder", "Properties\\Preferences\\",
                                    "prefs_dlg.prop", [](PropertySet& set) {
                                        set.SetKeyValue<bool>(Symbol("Dialog Debugging Mode"), false, true);
                                        set.SetKeyValue<Handle<PropertySet>>(Symbol("Choice Presentation Properties"),
                                                                             Handle<PropertySet>(), true);
                                        set.SetKeyValue<bool>(Symbol("Enable Dialog System 2.0"), false, true);
                                    });
}

bool WriteChoicePresentationModuleDefaults() {
    return WriteDefaultPropertyFile(
        FileSysBase::kRootGameData, "game data folder", "Properties\\Modules\\", "module_dlg_choice_presentation.prop",
        [](PropertySet& set) {
            set.SetKeyValue<LanguageResProxy>(Symbol("Choice Display Text"), LanguageResProxy(), true);
            set.SetKeyValue<Handle<Z4Texture>>(Symbol("Choice Icon"), Handle<Z4Texture>(), true);
        });
}
