#pragma once

#include "meta/Long32.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

// The vertex streams a pass expects, as one word of stream flags (0: none). Stored as its one
// member "mStreamFlags".
class Z4VertexDeclaration {
public:
    static void RegisterMetaClass(MetaClassDescription* description);

    ulong32 mStreamFlags = 0;
};
META_TYPE_NAME(Z4VertexDeclaration, "class Z4VertexDeclaration");
