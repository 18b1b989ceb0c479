#include "render/Z4VertexDeclaration.h"

#include "meta/MetaClassBuilder.h"

void Z4VertexDeclaration::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Z4VertexDeclaration>(description).Member<&Z4VertexDeclaration::mStreamFlags>("mStreamFlags");
}
