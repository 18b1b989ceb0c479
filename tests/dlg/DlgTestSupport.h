#pragma once

#include "core/Symbol.h"
#include "dlg/data/DlgObjID.h"
#include "meta/DescriptionInfo.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaHooks.h"
#include "meta/MetaOperation.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// An id from a plain number, and a child with its id, name and link id (id + 100).
inline DlgObjID Id(std::uint64_t value) {
    return DlgObjID(Symbol::FromCRC(value));
}

template <class Child> Child* NewChild(std::uint64_t id, const char* name) {
    auto* child = new Child();
    child->mDlgObjID = Id(id);
    child->mName = Symbol(name);
    child->mLink.mDlgObjID = Id(id + 100);
    return child;
}

// What the tests compare of a description, under the names these suites use.
inline std::vector<MemberInfo> Members(MetaClassDescription* description) {
    return MembersOf(description);
}
inline std::vector<int> Operations(MetaClassDescription* description) {
    return OperationsOf(description);
}

#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "meta/SerializedVersionInfo.h"
#include "meta/StreamTestFiles.h"

#include <gtest/gtest.h>

// The stored member names of a type's layout, in order.
inline std::vector<std::string> LayoutNames(MetaClassDescription* description) {
    std::vector<std::string> names;
    SerializedVersionInfo* info = description->GetVersionInfo();
    for (const auto& member : info->mMembers)
        names.push_back(std::string(member.mName));
    return names;
}

// Streams through a memory file system, as the engine writes and reads typed data files.
class DlgStreams {
public:
    DlgStreams() {
        SerializedVersionInfo::ClearCache();
        RegisterMetaTypes();
    }
    ~DlgStreams() { SerializedVersionInfo::ClearCache(); }

    // Writes object through its type (operation 20 or the default walk) to "out.bin"; the
    // operation's result. The written class table and body are then in Written().
    MetaOpResult Write(void* object, MetaClassDescription* description) {
        MetaStream stream;
        EXPECT_TRUE(stream.Open("mem/out.bin", MetaStream::eModeWrite));
        const MetaOpResult result = Meta::PerformSerialize(object, description, nullptr, stream);
        EXPECT_TRUE(stream.Close());
        mWritten = ReadStreamFile("out.bin");
        return result;
    }
    template <class T> MetaOpResult Write(T& object) { return Write(&object, GetMetaClassDescription<T>()); }
    const StreamContents& Written() const { return mWritten; }

    // Reads object from the file written last.
    template <class T> MetaOpResult ReadBack(T& object) { return ReadFile(object, mFileSystem.mFiles["out.bin"]); }
    // Reads object from a stream file made of the classes and body.
    template <class T> MetaOpResult Read(T& object, const std::vector<StreamClass>& classes, const std::string& body) {
        return ReadFile(object, StreamFile(classes, body));
    }

    std::uint32_t ErrorFlags() const { return mErrorFlags; }

private:
    template <class T> MetaOpResult ReadFile(T& object, const std::string& file) {
        mFileSystem.mFiles["in.bin"] = file;
        MetaStream stream;
        EXPECT_TRUE(stream.Open("in.bin", MetaStream::eModeRead));
        const MetaOpResult result = Meta::PerformSerialize(&object, GetMetaClassDescription<T>(), nullptr, stream);
        mErrorFlags = stream.GetErrorFlags();
        return result;
    }

    HintedMemoryFileSystem mFileSystem;
    StreamContents mWritten;
    std::uint32_t mErrorFlags = 0;
};
