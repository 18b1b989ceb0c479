#include "language/LanguageHooks.h"

#include "containers/Map.h"
#include "language/LanguageRes.h"
#include "language/LanguageResProxy.h"
#include "language/LanguageResource.h"
#include "language/TextAlignmentType.h"
#include "meta/RegisterTypes.h"

void RegisterLanguageTypes() {
    RegisterTypes<LanguageRes, LanguageResProxy, Map<int, LanguageResource>, TextAlignmentType>();
}
