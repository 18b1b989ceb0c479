#pragma once

// Makes PropertySet, Handle<PropertySet>, HandleLock<PropertySet> and DCArray<Handle<PropertySet>>
// known to the registry.
// Calling it again changes nothing.
void RegisterPropertySetTypes();
// Sets meta's MetaHooks::mpStorePropertyKey: a PropertyKeyFunction stores its value into the
// key of its set (created when missing), which notifies the key's own callbacks.
void InstallPropertySetHooks();
