#pragma once

#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

#include <utility>

// A String for tools and diagnostics whose text never reaches a file: it is written as an empty
// text and a stored text is read and dropped. Its description carries no preset flags, so a
// DebugString member is written inside a size block.
class DebugString : public String {
public:
    using String::String;
    DebugString() = default;
    DebugString(const String& text) : String(text) {}
    DebugString(String&& text) noexcept : String(std::move(text)) {}
    using String::operator=;

    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(DebugString, "class DebugString");
