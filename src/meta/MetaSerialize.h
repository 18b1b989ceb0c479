#pragma once

#include "core/String.h"
#include "meta/MetaOperation.h"

#include <cstdint>

class MetaStream;

// The default serialise (operation eMetaOpSerialize) and the default load (operation eMetaOpLoad): how a type that
// registers neither is written to and read from a meta stream, including files written with an
// older layout of the type.
namespace Meta {

// Nesting of default serialises while reading; one level deeper fails the stream.
inline constexpr int kMaxSerializeDepth = 256;

// Operation eMetaOpSerialize's default. The members in chain order, each through its type's operation eMetaOpSerialize
// (or this default); a member is wrapped in a size block unless its type or the member itself carries flag
// kMetaClassNoSizeBlock (kMetaMemberNoSizeBlock). Members and types flagged kMetaMemberNotSerialized /
// kMetaClassNotSerialized are left out; a description or member so flagged answers 2 at once. Writing lists the type's
// layout in the stream's class table. Reading looks the type up there: missing, the stream fails with one console line
// and the answer is 0; listed with another version CRC, the members are read by the layout the file was written with
// (its version file): a member of the same name and type is read, one whose type changed is read as the old type and
// converted (operation eMetaOpConvertFrom), and one that is gone is offered to the stream's missing-member handler,
// else skipped by its block or its stored size. Files whose FileInterface::GetStreamHintB is false hold no size blocks.
// Answers 1 when every member answered non-zero, else 0 (the remaining members are still processed); 0 as well when the
// older layout cannot be retrieved, reading nests deeper than kMaxSerializeDepth, or the stream failed during the walk
// (a read cut short, a section that does not match). Each call first runs MetaHooks::mpUpdateLoading.
MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                     void* userData);

// True when the stream's members sit in size blocks: always when writing; when reading, unless
// the file says it was written without them (FileInterface::GetStreamHintB).
bool UsesSizeBlocks(MetaStream& stream);

// Serialises object through the type's operation eMetaOpSerialize, else the default above.
MetaOpResult PerformSerialize(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                              MetaStream& stream);

// User data of operation eMetaOpLoad: what the object cache asks for and what it gets back.
struct LoadRequest {
    String mFileName;                // the resource's file, found through the mounted directories
    std::int32_t mBytesConsumed = 0; // out: the bytes the object's serialise read
    void* mpObject = nullptr;        // out: the new object, the caller's to delete
    bool mbLoaded = false;           // out
};

// Operation eMetaOpLoad's default: opens a meta stream on the request's file and fills a new object of
// the type through operation eMetaOpSerialize. Answers 1 with the object; 0 with none when the file cannot be
// opened (the stream's "Unable to open" console line), is no meta stream, the type cannot be
// created, or the stream is left failed (the half-built object is deleted).
MetaOpResult MetaOperation_LoadDefault(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                       void* userData);

} // namespace Meta
