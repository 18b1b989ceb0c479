#include "language/LanguageRegister.h"

#include "app/GameEngine.h"
#include "core/Symbol.h"
#include "meta/MetaClassBuilder.h"
#include "meta/UIDTypes.h"

void LanguageRegister::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<LanguageRegister> b(description);
    b.Extension("lanreg");
    b.BaseClass<UID::Generator>();
}

Handle<LanguageRegister> LanguageRegister::GetGameLanguageRegister() {
    PropertySet* prefs = GameEngine::GetLoadedPrefs();
    if (prefs == nullptr)
        return Handle<LanguageRegister>();
    String name;
    if (!prefs->GetKeyValue(Symbol(kNamePrefKey), name, true) || name.empty())
        return Handle<LanguageRegister>();
    return Handle<LanguageRegister>(name);
}
