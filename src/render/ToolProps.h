#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

// Whether a texture was stored with the import tool's property set. The engine never keeps
// those properties: it writes textures without them and skips them when reading.
class ToolProps {
public:
    static void RegisterMetaClass(MetaClassDescription* description);

    // 20 (user data: the MetaStream). Writing: mbHasProps becomes false and the single byte '0'
    // is written. Reading: one byte; mbHasProps is true exactly when it is '1', and then the
    // property set that follows is read and thrown away. 1, or 0 when the byte is cut short or
    // the set cannot be read.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    bool mbHasProps = false;
};
META_TYPE_NAME(ToolProps, "class ToolProps");
