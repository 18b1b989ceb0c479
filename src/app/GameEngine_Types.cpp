// The types start-up registers until the type registry has one registration step of its own.
#include "app/GameEngine.h"

#include "animation/Animation.h"
#include "containers/DCArray.h"
#include "containers/Set.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/propertyset/PropertySet.h"
#include "render/Z4Texture.h"
#include "resources/Handle.h"
#include "services/Note.h"

void GameEngine::RegisterAvailableTypes() {
    Meta::RegisterIntrinsicTypes();
    // Values that preference and other prop files hold: a file names them by type hash, which
    // finds only descriptions already made.
    GetMetaClassDescription<Vector2>();
    GetMetaClassDescription<Vector3>();
    GetMetaClassDescription<Quaternion>();
    GetMetaClassDescription<Polar>();
    GetMetaClassDescription<Set<String>>();
    GetMetaClassDescription<DCArray<String>>();
    GetMetaClassDescription<DCArray<int>>();
    GetMetaClassDescription<Handle<PropertySet>>();
    GetMetaClassDescription<PropertySet::KeyInfo>();
    // Resource types, which handles find by their file extension.
    GetMetaClassDescription<PropertySet>();
    GetMetaClassDescription<Animation>();
    GetMetaClassDescription<Note>();
    GetMetaClassDescription<Z4Texture>();
}
