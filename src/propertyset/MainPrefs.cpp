#include "propertyset/MainPrefs.h"

#include "propertyset/PropertySet.h"

namespace {

Handle<PropertySet>* gpMainPrefs = nullptr;
Handle<PropertySet>* gpUserGamePrefs = nullptr;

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
