#include "containers/StringAndSymbolMaps.h"

#include "containers/DCArray.h"
#include "containers/Map.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/Vector3.h"
#include "meta/MathTypes.h"

void RegisterStringAndSymbolMaps() {
    GetMetaClassDescription<DCArray<DCArray<String>>>();
    GetMetaClassDescription<Map<String, bool>>();
    GetMetaClassDescription<Map<String, String>>();
    GetMetaClassDescription<Map<Symbol, Symbol>>();
    GetMetaClassDescription<Map<String, DCArray<String>>>();
    GetMetaClassDescription<Map<String, Vector3>>();
}
