#include "render/Z4Texture.h"

#include "meta/MetaClassBuilder.h"

Z4Texture::~Z4Texture() = default;

void Z4Texture::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Z4Texture> b(description);
    b.Flags(kMetaClassSetOnly200000).Extension("d3dtx");
}
