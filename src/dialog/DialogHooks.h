#pragma once

// Makes DialogItem::EnumPlaybackMode known to the registry. Calling it again changes nothing.
void RegisterDialogTypes();
