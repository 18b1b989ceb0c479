#pragma once

// What the prop_file fuzz target and its seed writer share: the value types a fuzzed file can
// name, and the files it can name as parents.
#include "containers/DCArray.h"
#include "containers/Set.h"
#include "core/Symbol.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaHooks.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"
#include "testsupport/StreamTestFiles.h"

#include <string>
#include <vector>

namespace PropFileFuzz {

// As start-up registers the engine's types, so hashes in files find them.
inline void RegisterTypes() {
    RegisterMetaTypes();
    GetMetaClassDescription<Vector2>();
    GetMetaClassDescription<Vector3>();
    GetMetaClassDescription<Quaternion>();
    GetMetaClassDescription<Polar>();
    GetMetaClassDescription<Set<String>>();
    GetMetaClassDescription<DCArray<int>>();
    GetMetaClassDescription<Handle<PropertySet>>();
    GetMetaClassDescription<PropertySet>();
    GetMetaClassDescription<PropertySet::KeyInfo>();
}

inline std::string Group(MetaClassDescription* type, const std::vector<std::pair<const char*, std::string>>& keys) {
    std::string bytes = LE64(type->mHash) + LE32(0) + LE32(static_cast<std::uint32_t>(keys.size()));
    for (const auto& [key, value] : keys)
        bytes += StoredSymbol(key) + value;
    return bytes;
}

// A set's stored form: version, flags, parent names and the key section's contents.
inline std::string SetForm(std::int32_t version, std::uint32_t flags, const std::vector<std::string>& parents,
                           const std::string& keys) {
    std::string parentList = LE32(static_cast<std::uint32_t>(parents.size()));
    for (const std::string& parent : parents)
        parentList += Text(parent);
    return LE32(static_cast<std::uint32_t>(version)) + LE32(flags) + Block(parentList) + Block(keys);
}

// A plain stream holding one set in that form.
inline std::string SetFile(const std::string& form) {
    return StreamFile(
        {CurrentClass(GetMetaClassDescription<PropertySet>()), CurrentClass(GetMetaClassDescription<Flags>())}, form);
}

// The parents a fuzzed file may name: "base.prop" (whose parent is "root.prop") and "root.prop".
inline std::string BaseFile() {
    return SetFile(SetForm(1, 0, {"root.prop"},
                           LE32(2) + Group(GetMetaClassDescription<int>(), {{"Health", LE32(10)}}) +
                               Group(GetMetaClassDescription<String>(), {{"Name", Text("base")}})));
}
inline std::string RootFile() {
    return SetFile(SetForm(1, 0, {}, LE32(1) + Group(GetMetaClassDescription<float>(), {{"Scale", F32(2.0f)}})));
}

} // namespace PropFileFuzz
