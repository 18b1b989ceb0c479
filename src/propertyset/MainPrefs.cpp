#include "propertyset/MainPrefs.h"

#include "propertyset/PropertySet.h"

namespace {

// What the application installed for its lifetime. Global because libraries below the
// application reach it without a path to the application.
struct InstalledPrefs {
    Handle<PropertySet>* mpMainPrefs = nullptr;
    Handle<PropertySet>* mpUserGamePrefs = nullptr;
    UserFileGrants mUserFileGrants;
};
constinit InstalledPrefs gInstalled;

} // namespace

void SetMainPrefs(Handle<PropertySet>* prefs) {
    gInstalled.mpMainPrefs = prefs;
}

Handle<PropertySet>* GetMainPrefs() {
    return gInstalled.mpMainPrefs;
}

PropertySet* GetLoadedMainPrefs() {
    return gInstalled.mpMainPrefs != nullptr ? gInstalled.mpMainPrefs->GetObject() : nullptr;
}

void SetUserGamePrefs(Handle<PropertySet>* prefs) {
    gInstalled.mpUserGamePrefs = prefs;
}

Handle<PropertySet>* GetUserGamePrefs() {
    return gInstalled.mpUserGamePrefs;
}

bool IsScriptGrantKey(const Symbol& key) {
    for (const char* grant : kScriptGrantKeys) {
        if (key == Symbol(grant))
            return true;
    }
    return false;
}

void SetUserFileGrants(const UserFileGrants& grants) {
    gInstalled.mUserFileGrants = grants;
}

const UserFileGrants& GetUserFileGrants() {
    return gInstalled.mUserFileGrants;
}
