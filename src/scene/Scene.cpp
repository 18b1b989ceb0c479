#include "scene/Scene.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"

void Scene::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Scene> b(description);
    b.Extension("scene");
    b.Member<&Scene::mTimeScale>("mTimeScale");
    b.Member<&Scene::mbActive>("mbActive");
    b.Member<&Scene::mbHidden>("mbHidden");
    b.Member<&Scene::mName>("mName");
    b.Member<&Scene::mReferencedScenes>("mReferencedScenes");
}
