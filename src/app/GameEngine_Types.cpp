#include "app/GameEngine.h"

#include "animation/Animation.h"
#include "meta/MetaClassDescription_Typed.h"
#include "render/Z4Texture.h"
#include "services/Note.h"
#include "services/Rules.h"
#include "startup/RegisterEngineTypes.h"

void GameEngine::RegisterAvailableTypes() {
    Meta::RegisterEngineTypes();
    // Resource types the routine does not name: handles find them by file extension, which
    // finds only descriptions already made.
    GetMetaClassDescription<Animation>();
    GetMetaClassDescription<Note>();
    GetMetaClassDescription<Rules>();
    GetMetaClassDescription<Z4Texture>();
}
