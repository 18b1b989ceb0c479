#pragma once

#include "core/String.h"
#include "language/LanguageHooks.h"

class HandleBase;
class PropertySet;
class RenderObject_Text;

// What text objects ask of classic dialog resources ("Text Dialog File" and "Text Dialog Text
// Resource"), installed as LanguageHooks by InstallDialogHooks. Main thread only.

// Binds "Text Dialog File" (a Handle<DialogResource>) of the set to the object's SetDialogFile.
void BindTextDialogFileKey(PropertySet& props, RenderObject_Text* text);
// Adds "Text Dialog File" with the empty handle.
void AddTextDialogFileKey(PropertySet& file);
// The localised text of the resource's text element of that name (case ignored), bracketed
// spans removed: eTextSourceUnused when the handle holds no dialog resource that is loaded or
// can be loaded, eTextSourceMissing when it has no text of that name.
TextSourceResult FindDialogTextForTextObject(const HandleBase& resource, const String& name, String* text);
