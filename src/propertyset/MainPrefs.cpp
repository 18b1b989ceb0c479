#include "propertyset/MainPrefs.h"

#include "propertyset/PropertySet.h"

namespace {

Handle<PropertySet>* gpMainPrefs = nullptr;
Handle<PropertySet>* gpUserGamePrefs = nullptr;
UserFileGrants gUserFileGrants;

} // namespace

void SetMainPrefs(Handle<PropertySet>* prefs) {
    gpMainPrefs = prefs;
}

Handle<PropertySet>* GetMainPrefs() {
    return gpMainPrefs;
}

PropertySet* GetLoadedMainPrefs() {
    return gpMainPrefs != nullptr ? gpMainPrefs->GetObject() : nullptr;
}

void SetUserGamePrefs(Handle<PropertySet>* prefs) {
    gpUserGamePrefs = prefs;
}

Handle<PropertySet>* GetUserGamePrefs() {
    return gpUserGamePrefs;
}

bool IsScriptGrantKey(const Symbol& key) {
    for (const char* grant : kScriptGrantKeys) {
        if (key == Symbol(grant))
            return true;
    }
    return false;
}

void SetUserFileGrants(const UserFileGrants& grants) {
    gUserFileGrants = grants;
}

const UserFileGrants& GetUserFileGrants() {
    return gUserFileGrants;
}
