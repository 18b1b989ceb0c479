#pragma once

#include "meta/MemoryFileSystem.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "propertyset/PropertySet.h"

#include <string>

// The bytes of a prop file as the engine writes it, for the set that fill builds. Written into
// memory, so the file system installed meanwhile (if any) sees nothing. Empty when the write
// fails.
template <class Fill> std::string PropFileBytes(Fill fill) {
    MemoryFileSystem files;
    {
        PropertySet set;
        fill(set);
        MetaStream stream;
        if (!stream.Open("mem/written.prop", MetaStream::eModeWrite))
            return std::string();
        const MetaOpResult result =
            Meta::PerformSerialize(&set, GetMetaClassDescription<PropertySet>(), nullptr, stream);
        if (result == eMetaOp_Fail || stream.GetErrorFlags() != 0) {
            stream.Abandon();
            return std::string();
        }
    }
    return files.mFiles["written.prop"];
}
