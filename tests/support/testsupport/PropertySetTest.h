#pragma once

#include "meta/Meta.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "propertyset/PropertySet.h"
#include "propertyset/PropertySetHooks.h"
#include "testsupport/MemoryFileSystem.h"
#include "testsupport/ObjectCacheTest.h"
#include "testsupport/StreamTestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The object cache fixture for sets: sets are made in memory and cached under a name, or
// written as prop files and loaded through their handles.
class PropertySetTest : public ObjectCacheTest {
protected:
    PropertySetTest() {
        // As start-up registers the engine's types, so ".prop" names find PropertySet, and
        // installs the store of key forwarders.
        GetMetaClassDescription<PropertySet>();
        InstallPropertySetHooks();
        mConsole.Clear();
    }
    ~PropertySetTest() override {
        // Changes a test left undelivered must not reach the next test's callbacks.
        PropertySet::UpdateModifiedSets();
        mpCache.reset();
    }

    // A new set cached under the name (its record holds it, loaded).
    Handle<PropertySet> MakeSet(const std::string& name) {
        return mCache.AddCachedObject<PropertySet>(String(name.c_str()), new PropertySet());
    }
    static PropertySet& Of(const Handle<PropertySet>& handle) { return *handle.GetObject(); }

    // The file the engine writes for the set.
    static std::string WriteFile(PropertySet& set, MetaOpResult* result = nullptr) {
        MemoryFileSystem files;
        {
            MetaStream stream;
            if (!stream.Open("mem/out.prop", MetaStream::eModeWrite))
                return std::string();
            const MetaOpResult r =
                Meta::PerformSerialize(&set, GetMetaClassDescription<PropertySet>(), nullptr, stream);
            if (result != nullptr)
                *result = r;
        }
        return files.mFiles["out.prop"];
    }

    // Reads a whole file into set through its serialise; the stream's error flags.
    static std::uint32_t ReadFile(PropertySet& set, const std::string& bytes, MetaOpResult* result = nullptr) {
        MemoryFileSystem files;
        files.mFiles["in.prop"] = bytes;
        MetaStream stream;
        if (!stream.Open("in.prop", MetaStream::eModeRead))
            return ~0u;
        const MetaOpResult r = Meta::PerformSerialize(&set, GetMetaClassDescription<PropertySet>(), nullptr, stream);
        if (result != nullptr)
            *result = r;
        return stream.GetErrorFlags();
    }

    // A prop file written by hand: the layout records it needs, then version, flags, parent
    // names and the key section as given.
    static std::string HandFile(std::int32_t version, std::uint32_t flags, const std::vector<std::string>& parents,
                                const std::string& keySection) {
        std::string parentList = LE32(static_cast<std::uint32_t>(parents.size()));
        for (const std::string& parent : parents)
            parentList += Text(parent);
        return StreamFile(
            {CurrentClass(GetMetaClassDescription<PropertySet>()), CurrentClass(GetMetaClassDescription<Flags>())},
            LE32(static_cast<std::uint32_t>(version)) + LE32(flags) + Block(parentList) + Block(keySection));
    }
};
