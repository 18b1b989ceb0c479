#include "dialog/DialogTextSource.h"

#include "dialog/DialogResource.h"
#include "dialog/DialogText.h"
#include "language/LineText.h"
#include "language/RenderObject_Text.h"
#include "meta/Method1.h"
#include "propertyset/PropertySet.h"

void BindTextDialogFileKey(PropertySet& props, RenderObject_Text* text) {
    props.AddKeyCallback(Symbol(RenderObject_Text::kDialogFileKey),
                         new Method1<RenderObject_Text, Handle<DialogResource>>(
                             text, &RenderObject_Text::SetDialogFile<Handle<DialogResource>>));
}

void AddTextDialogFileKey(PropertySet& file) {
    file.SetKeyValue(Symbol(RenderObject_Text::kDialogFileKey), Handle<DialogResource>(), true);
}

TextSourceResult FindDialogTextForTextObject(const HandleBase& resource, const String& name, String* text) {
    if (resource.IsEmpty() || resource.GetTypeDescription() != GetMetaClassDescription<DialogResource>())
        return eTextSourceUnused;
    // A name found nowhere is not handed to the cache, which would report a failed load.
    if (!resource.IsAvailable())
        return eTextSourceUnused;
    const auto* dialog = static_cast<const DialogResource*>(resource.GetObject());
    if (dialog == nullptr)
        return eTextSourceUnused;
    Ptr<DialogText> element = dialog->FindTextByName(name);
    if (element == nullptr)
        return eTextSourceMissing;
    String found = element->GetLangResProxy().GetText(true);
    StripBracketedText(found);
    if (text != nullptr)
        *text = found;
    return eTextSourceFound;
}
