#include "containers/ContainersHooks.h"

#include "containers/ContainerInterface.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "meta/ColorType.h"
#include "meta/MathTypes.h"
#include "meta/MetaHooks.h"
#include "meta/RegisterTypes.h"

void RegisterContainersTypes() {
    RegisterTypes<DCArray<bool>, DCArray<Color>, DCArray<DCArray<String>>, DCArray<float>, DCArray<int>,
                  DCArray<String>, DCArray<Vector3>>();
    RegisterTypes<Map<String, bool>, Map<String, float>, Map<String, int>, Map<String, String>, Map<Symbol, Symbol>,
                  Map<String, DCArray<String>>, Map<String, Vector3>, Set<String>>();
}

void InstallContainersHooks() {
    MetaHooks meta = GetMetaHooks();
    meta.mpConvertContainer = &ContainerInterface::ConvertContainer;
    SetMetaHooks(meta);
}
