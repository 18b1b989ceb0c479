#pragma once

class MetaClassDescription;

// What property sets ask of the libraries above them. Set by the Install<Lib>Hooks() of the
// library named beside each hook; start-up calls those installers. Main thread only.
struct PropertySetHooks {
    // script: every script object bound to the address of a key's value is unbound; called
    // just before a value scripts were handed by address (KeyInfo::kFlagScriptBound) is
    // replaced or freed with its key. Null: nothing.
    void (*mpUnbindValue)(void* value, MetaClassDescription* type) = nullptr;

    template <class Visit> void ForEach(Visit&& visit) const { visit("mpUnbindValue", mpUnbindValue != nullptr); }
};
static_assert(sizeof(PropertySetHooks) == 1 * sizeof(void (*)()), "a new hook needs its line in ForEach");

const PropertySetHooks& GetPropertySetHooks();
// Replaces every hook at once: an installer copies GetPropertySetHooks(), sets its own and passes
// it back. Install<Lib>Hooks() only (tests excepted).
void SetPropertySetHooks(const PropertySetHooks& hooks);

// Makes PropertySet, Handle<PropertySet>, HandleLock<PropertySet> and DCArray<Handle<PropertySet>>
// known to the registry.
// Calling it again changes nothing.
void RegisterPropertySetTypes();
// Sets meta's MetaHooks::mpStorePropertyKey: a PropertyKeyFunction stores its value into the
// key of its set (created when missing), which notifies the key's own callbacks.
void InstallPropertySetHooks();
