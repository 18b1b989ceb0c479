#pragma once

#include "core/String.h"
#include "core/Symbol.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaStream.h"
#include "meta/SerializedVersionInfo.h"
#include "testsupport/MemoryFileSystem.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

// Byte builders and a memory file system for tests of what serialisers read and write.

inline std::string LE32(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    return bytes;
}

inline std::string LE64(std::uint64_t value) {
    return LE32(static_cast<std::uint32_t>(value)) + LE32(static_cast<std::uint32_t>(value >> 32));
}

// The bytes of the values given, each taken as one byte.
inline std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

inline std::string F32(float value) {
    return LE32(std::bit_cast<std::uint32_t>(value));
}

// The floats one after another.
inline std::string F32s(std::initializer_list<float> values) {
    std::string bytes;
    for (float value : values)
        bytes += F32(value);
    return bytes;
}

// A Symbol as stored: its hash, then an empty debug text.
inline std::string StoredSymbol(const Symbol& symbol) {
    return LE64(symbol.GetCRC()) + LE32(0);
}

// A stream string: u32 length and the bytes.
inline std::string Text(const std::string& text) {
    return LE32(static_cast<std::uint32_t>(text.size())) + text;
}

// A size block around contents: the size counts its own four bytes.
inline std::string Block(const std::string& contents) {
    return LE32(static_cast<std::uint32_t>(contents.size() + 4)) + contents;
}

// One class-table record.
struct StreamClass {
    std::uint64_t mHash;
    std::uint32_t mVersionCrc;
};

// The current layout's record of a type.
inline StreamClass CurrentClass(MetaClassDescription* description) {
    return {description->mHash, description->GetVersionInfo()->mVersionCrc};
}

// A plain version-3 stream file ("MTRE"): class table, then the body as given.
inline std::string StreamFile(const std::vector<StreamClass>& classes, const std::string& body) {
    std::string bytes = LE32(MetaStream::kMagicMTRE) + LE32(static_cast<std::uint32_t>(classes.size()));
    for (const StreamClass& c : classes)
        bytes += LE64(c.mHash) + LE32(c.mVersionCrc);
    return bytes + body;
}

// One stored member of a version file in format 1.
struct StoredMember {
    std::string mName;
    std::uint64_t mTypeHash;
    std::uint32_t mSize;
    bool mbBlocked;
    std::uint32_t mVersionCrc = 0;
};

// The body of a format-1 version file.
inline std::string VersionFileBody(std::uint64_t hash, std::uint32_t crc, std::uint32_t size, bool blocked,
                                   const std::vector<StoredMember>& members) {
    std::string bytes = LE32(0xFFFFFFFF) + LE32(1) + LE64(hash) + LE32(crc) + LE32(size) + (blocked ? "1" : "0") +
                        LE32(static_cast<std::uint32_t>(members.size()));
    for (const StoredMember& m : members)
        bytes += Text(m.mName) + LE64(m.mTypeHash) + LE32(m.mSize) + (m.mbBlocked ? "1" : "0") + LE32(m.mVersionCrc);
    return bytes;
}

// The memory file system with control over the two stream hints of the files it opens: whether
// they hold size blocks (GetStreamHintB) and debug strings (GetStreamHintA).
class HintedMemoryFileSystem : public MemoryFileSystem {
public:
    class HintedFile : public MemoryFileSystem::SpanFile {
    public:
        HintedFile(const std::uint8_t* data, std::uint32_t size, bool sections, bool debugStrings)
            : SpanFile(data, size), mbSections(sections), mbDebugStrings(debugStrings) {}
        bool GetStreamHintA() override { return mbDebugStrings; }
        bool GetStreamHintB() override { return mbSections; }

    private:
        bool mbSections;
        bool mbDebugStrings;
    };

    using MemoryFileSystem::OpenFile;
    FileInterface* OpenFile(const String& name, int, int) override {
        ++mOpenCalls;
        auto it = mFiles.find(std::string(name));
        if (it == mFiles.end())
            return nullptr;
        return new HintedFile(reinterpret_cast<const std::uint8_t*>(it->second.data()),
                              static_cast<std::uint32_t>(it->second.size()), mbSections, mbDebugStrings);
    }

    bool mbSections = true;
    bool mbDebugStrings = true;
    int mOpenCalls = 0;
};

// What a stream written through the memory file system holds: its class table and its body.
struct StreamContents {
    std::vector<StreamClass> mClasses;
    std::string mBody;
    bool mbRead = false;
};

inline StreamContents ReadStreamFile(const std::string& name) {
    StreamContents contents;
    MetaStream stream;
    if (!stream.Open(String(name.c_str()), MetaStream::eModeRead))
        return contents;
    for (std::int32_t i = 0; i < stream.GetClassCount(); ++i)
        contents.mClasses.push_back({stream.GetClassEntry(i).mTypeSymbolCrc, stream.GetClassEntry(i).mVersionCrc});
    const std::uint32_t left = stream.GetFile()->GetSize() - stream.GetPos();
    contents.mBody.resize(left);
    stream.ReadData(contents.mBody.data(), left);
    contents.mbRead = stream.GetErrorFlags() == 0;
    return contents;
}

inline bool operator==(const StreamClass& a, const StreamClass& b) {
    return a.mHash == b.mHash && a.mVersionCrc == b.mVersionCrc;
}
