#pragma once

#include "core/String.h"
#include "language/LanguageHooks.h"

class HandleBase;
class PropertySet;
class RenderObject_Text;

// What text objects ask of Dialog 2.0 documents ("Text Dialog 2.0 File" and "Text Dialog 2.0
// Node Name"), installed as LanguageHooks by InstallDlgDataHooks. Main thread only.

// Binds "Text Dialog 2.0 File" (a Handle<Dlg>) of the set to the object's SetDlgFile.
void BindTextDlgFileKey(PropertySet& props, RenderObject_Text* text);
// Adds "Text Dialog 2.0 File" with the empty handle.
void AddTextDlgFileKey(PropertySet& file);
// The line text, bracketed spans removed, of the document's Text node of that name:
// eTextSourceUnused for an empty name or a handle holding no document that is loaded or can be
// loaded, eTextSourceMissing when the node of that name is missing or of another kind.
TextSourceResult FindDlgNodeTextForTextObject(const HandleBase& dlg, const String& nodeName, String* text);
