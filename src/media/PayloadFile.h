#pragma once

#include "core/String.h"
#include "meta/MetaOperation.h"

#include <cstdint>

class MetaStream;

// Files that hold one object's meta stream followed by raw bytes to the end of the file (audio
// data, voice data): where those bytes begin, and writing such a file anew.
namespace PayloadFile {

// Where the bytes after an object that ends at the stream's position begin: right after it in a
// plain stream, at the next block boundary in a block-transformed one (a block the payload
// shared with the header would be read transformed).
std::uint32_t PayloadStart(MetaStream& stream);

// Writes a meta stream file of the object through serialize, padded to whole blocks, so that
// bytes appended to the file afterwards follow it untransformed. False when the write fails.
bool WriteHeader(void* object, MetaClassDescription* description, MetaOperation serialize, const String& path);

// Writes the file at path anew: the object through serialize, padded to whole blocks so the
// payload follows it untransformed, then the payload: payloadBytes bytes of payload when it is
// not null, else the old file's bytes from oldOffset to its end. The new file is built beside
// the old one and put in its place in one step, so a failure leaves the old file whole; its
// access is made writable meanwhile and restored. On success newOffset and newSize describe the
// payload in the new file. False with one console line "<who>: Unable to ..." on failure.
bool Rewrite(const char* who, void* object, MetaClassDescription* description, MetaOperation serialize,
             const String& path, std::int32_t oldOffset, const std::uint8_t* payload, std::uint32_t payloadBytes,
             std::int32_t& newOffset, std::int32_t& newSize);

} // namespace PayloadFile
