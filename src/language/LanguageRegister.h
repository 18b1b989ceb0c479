#pragma once

#include "core/UID.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "resources/Handle.h"

// The project-wide source of new language-resource ids (extension "lanreg"): a bare id
// generator kept in its own file, which the main preferences' "Language Register Name" names.
// The run time takes no ids from it.
class LanguageRegister : public UID::Generator {
public:
    static constexpr const char* kNamePrefKey = "Language Register Name";

    void* GetThis() override { return this; }

    static void RegisterMetaClass(MetaClassDescription* description);
    // The register the preferences name (parents searched); empty when the main preferences are
    // not loaded or name none.
    static Handle<LanguageRegister> GetGameLanguageRegister();
};
META_TYPE_NAME(LanguageRegister, "class LanguageRegister");
