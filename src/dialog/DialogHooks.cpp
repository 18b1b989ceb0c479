#include "dialog/DialogHooks.h"

#include "dialog/DialogItem.h"
#include "meta/RegisterTypes.h"

void RegisterDialogTypes() {
    RegisterTypes<DialogItem::EnumPlaybackMode>();
}
