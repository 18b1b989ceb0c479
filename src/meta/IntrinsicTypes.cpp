#include "meta/IntrinsicTypes.h"

#include "core/EngineHeap.h"
#include "meta/MetaClassBuilder.h"

#include <cstring>

void MetaClassRegistration<long32>::RegisterMetaClass(MetaClassDescription* description) {
    description->mFlags |= kMetaClassNoSizeBlock | kMetaClassSetOnly4;
}

void MetaClassRegistration<ulong32>::RegisterMetaClass(MetaClassDescription* description) {
    description->mFlags |= kMetaClassNoSizeBlock | kMetaClassSetOnly4;
}

void MetaClassRegistration<String>::RegisterMetaClass(MetaClassDescription* description) {
    description->mFlags |= kMetaClassSetOnly4;
}

void MetaClassRegistration<Symbol>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Symbol> b(description);
    b.Flags(kMetaClassNoSizeBlock | kMetaClassNoSizeCheck);
    b.Member<&Symbol::mCrc64>("mCrc64");
}

namespace {

// A line record is plain bytes that only its TextBuffer constructs, so its entries work on the
// bytes: a new record is all zero, a copy copies the record.
void* NewLine() {
    void* memory = EngineHeap::Alloc(sizeof(TextBuffer::Line));
    if (memory != nullptr)
        std::memset(memory, 0, sizeof(TextBuffer::Line));
    return memory;
}
void DeleteLine(void* line) {
    EngineHeap::Free(line);
}
void ConstructLine(void* memory) {
    if (memory != nullptr)
        std::memset(memory, 0, sizeof(TextBuffer::Line));
}
void CopyConstructLine(void* memory, const void* source) {
    if (memory != nullptr && source != nullptr)
        std::memcpy(memory, source, sizeof(TextBuffer::Line));
}
void DestroyLine(void*) {}

constexpr MetaTypedEntries kLineEntries = {&NewLine,           &DeleteLine,  &ConstructLine,
                                           &CopyConstructLine, &DestroyLine, nullptr};

} // namespace

void MetaClassRegistration<TextBuffer::Line>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<TextBuffer::Line> b(description);
    b.TypedEntries(&kLineEntries);
    // The record's first field, a 32-bit length kept as bytes.
    b.MemberAt<int, 0>("mLength");
}

void MetaClassRegistration<Vector2>::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Vector2> b(description);
    b.Flags(kMetaClassNoSizeBlock | kMetaClassSetOnly4);
    b.Member<&Vector2::x>("x");
    b.Member<&Vector2::y>("y");
}
