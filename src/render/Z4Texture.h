#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

// A texture resource ("d3dtx"). So far only its name and extension are registered, so that
// handles to textures (Handle<Z4Texture>) can be stored and read; its layout, serialise and
// device resources come with the renderer's texture work.
class Z4Texture {
public:
    Z4Texture() = default;
    Z4Texture(const Z4Texture&) = default;
    Z4Texture& operator=(const Z4Texture&) = default;
    virtual ~Z4Texture();

    // Extension "d3dtx", flag 0x200000.
    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(Z4Texture, "class Z4Texture");
