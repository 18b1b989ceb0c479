#include "services/ServicesHooks.h"

#include "containers/DCArray.h"
#include "meta/RegisterTypes.h"
#include "resources/Handle.h"
#include "services/Note.h"
#include "services/Rules.h"

void RegisterServicesTypes() {
    RegisterTypes<DCArray<Handle<Rules>>>();
    RegisterTypes<Note, Rules>();
}
