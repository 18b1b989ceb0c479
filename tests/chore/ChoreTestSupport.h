#pragma once

#include "chore/DependencyLoader.h"
#include "containers/DCArray.h"
#include "core/String.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/ObjectStreams.h"
#include "testsupport/StreamTestFiles.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A resource with a dependency list of its own (extension "tdep"), which counts how often each
// file is read, so nested loads can be watched.
class TestDependent {
public:
    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<TestDependent> b(description);
        b.Extension("tdep");
        b.Member<&TestDependent::mDependencies>("mDependencies");
        b.Operation<eMetaOpSerialize>(&Serialize);
    }
    static MetaOpResult Serialize(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                  void* userData) {
        auto* stream = static_cast<MetaStream*>(userData);
        if (stream->IsRead())
            ++Reads()[std::string(stream->GetFileName().c_str())];
        return Meta::MetaOperation_Serialize(object, description, member, userData);
    }
    static std::map<std::string, int>& Reads() {
        static std::map<std::string, int> sReads;
        return sReads;
    }

    DependencyLoader<1> mDependencies;
};
META_TYPE_NAME(TestDependent, "class TestDependent");

inline DCArray<String> Names(std::initializer_list<const char*> names) {
    DCArray<String> array;
    for (const char* name : names)
        array.AppendElement(String(name));
    return array;
}

// The stored form of a dependency list naming a stored type: '1', the type Symbol (eight bytes
// and the empty debug text), then the stored object's bytes.
inline std::string StoredList(std::uint64_t typeHash, const std::string& objectBytes) {
    return "1" + LE64(typeHash) + LE32(0) + objectBytes;
}

// A list of names as DCArray<String> stores it.
inline std::string StoredNames(std::initializer_list<const char*> names) {
    std::string bytes = LE32(static_cast<std::uint32_t>(names.size()));
    for (const char* name : names)
        bytes += Text(name);
    return bytes;
}

inline std::string StoredDependencies(std::initializer_list<const char*> names) {
    return StoredList(GetMetaClassDescription<DCArray<String>>()->mHash, StoredNames(names));
}

// Meta stream files in memory ("mem/"), an object cache over them and the console recorded.
class ChoreCacheTest : public testing::Test {
protected:
    ChoreCacheTest() {
        GetMetaClassDescription<TestDependent>();
        HandleObjectInfo::DeleteDeadRecords();
        TestDependent::Reads().clear();
        mConsole.Clear();
    }
    ~ChoreCacheTest() override { mpCache.reset(); }

    // A "tdep" file whose list names the given resources.
    void AddDependentFile(const std::string& name, std::initializer_list<const char*> names) {
        mStreams.mFiles.mFiles[name] =
            StreamFile({CurrentClass(GetMetaClassDescription<TestDependent>())}, Block(StoredDependencies(names)));
    }

    bool IsLoaded(const char* name) {
        HandleObjectInfo* record = mpCache->FindCachedObject(String(name));
        return record != nullptr && record->GetObject() != nullptr;
    }

    ConsoleRecorder mConsole;
    ObjectStreams mStreams;
    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
};
