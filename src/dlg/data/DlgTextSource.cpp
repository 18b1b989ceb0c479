#include "dlg/data/DlgTextSource.h"

#include "dlg/data/Dlg.h"
#include "dlg/data/DlgNodeText.h"
#include "language/LineText.h"
#include "language/RenderObject_Text.h"
#include "meta/Method1.h"
#include "propertyset/PropertySet.h"

void BindTextDlgFileKey(PropertySet& props, RenderObject_Text* text) {
    props.AddKeyCallback(
        Symbol(RenderObject_Text::kDlgFileKey),
        new Method1<RenderObject_Text, Handle<Dlg>>(text, &RenderObject_Text::SetDlgFile<Handle<Dlg>>));
}

void AddTextDlgFileKey(PropertySet& file) {
    file.SetKeyValue(Symbol(RenderObject_Text::kDlgFileKey), Handle<Dlg>(), true);
}

TextSourceResult FindDlgNodeTextForTextObject(const HandleBase& dlg, const String& nodeName, String* text) {
    if (nodeName.empty() || dlg.IsEmpty() || dlg.GetTypeDescription() != GetMetaClassDescription<Dlg>())
        return eTextSourceUnused;
    // A name found nowhere is not handed to the cache, which would report a failed load.
    if (!dlg.IsAvailable())
        return eTextSourceUnused;
    const auto* document = static_cast<const Dlg*>(dlg.GetObject());
    if (document == nullptr)
        return eTextSourceUnused;
    DlgNode* node = document->FindNodeByName(Symbol(nodeName));
    if (node == nullptr || node->GetType() != DlgNodeText::kType)
        return eTextSourceMissing;
    String found = static_cast<DlgNodeText*>(node)->mLangResProxy.GetText(true);
    StripBracketedText(found);
    if (text != nullptr)
        *text = found;
    return eTextSourceFound;
}
