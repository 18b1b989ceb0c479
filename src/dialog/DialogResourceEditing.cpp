// The editing operations of a dialog resource: removal by name or UID, new, copied and pasted
// elements, and the order of the top-level lists. The running game never calls them.
#include "app/GameEngine.h"
#include "dialog/DialogResource.h"

#include <new>
#include <vector>

namespace {

template <class T> std::vector<T*> Listed(const Map<int, Ptr<T>>& map, const DArray<int>& ids) {
    std::vector<T*> elements;
    for (int id : ids) {
        const auto found = map.find(id);
        if (found != map.end())
            elements.push_back(found->second.Get());
    }
    return elements;
}

template <class T> bool MoveInList(const Map<int, Ptr<T>>& map, DArray<int>& ids, const T* element, bool up) {
    for (const auto& entry : map) {
        if (element == nullptr || entry.second.Get() != element)
            continue;
        for (int i = 0; i < ids.GetSize(); ++i) {
            if (ids[i] == entry.first)
                return DialogIdListSwap(ids, i, up);
        }
        return false;
    }
    return false;
}

// The element just entered under id (0: none) appended to the list and named; null, and the
// element removed, when the list cannot grow.
template <class T>
Ptr<T> ListAndName(DialogResource& resource, DArray<int>& list, int id, T* element, void (DialogResource::*remove)(int),
                   const String& name) {
    if (id == 0 || element == nullptr)
        return nullptr;
    if (!list.Add(id)) {
        (resource.*remove)(id);
        return nullptr;
    }
    element->mName = name;
    return element;
}

// A preference of the main preferences (parents searched); true when it or they are missing.
bool PostfixPreference(const char* key) {
    bool value = true;
    if (PropertySet* prefs = GameEngine::GetLoadedPrefs()) {
        if (!prefs->GetKeyValue<bool>(Symbol(key), value, true))
            value = true;
    }
    return value;
}

// A new element of the resource entered under a fresh id, then filled from source.
template <class T, class Make>
int CopyInto(DialogResource& resource, const T* source, T** out, Make make, int (DialogResource::*enter)(T*, T**)) {
    if (out != nullptr)
        *out = nullptr;
    if (source == nullptr)
        return 0;
    T* copy = nullptr;
    const int id = (resource.*enter)(make(), &copy);
    if (id == 0 || copy == nullptr)
        return 0;
    copy->CopyFrom(*source);
    if (out != nullptr)
        *out = copy;
    return id;
}

} // namespace

void DialogResource::RemoveDialogByName(const String& name) {
    if (Ptr<DialogDialog> dialog = FindDialogByName(name))
        RemoveResDialog(GetDialogID(dialog.Get()));
}

void DialogResource::RemoveDialogByUID(std::uint32_t uid) {
    if (Ptr<DialogDialog> dialog = FindDialogByUID(uid))
        RemoveResDialog(GetDialogID(dialog.Get()));
}

void DialogResource::RemoveSoloItemByName(const String& name) {
    if (Ptr<DialogItem> item = FindSoloItemByName(name, false))
        RemoveResItem(GetItemID(item.Get()));
}

void DialogResource::RemoveItemByUID(std::uint32_t uid) {
    if (Ptr<DialogItem> item = FindItemByUID(uid))
        RemoveResItem(GetItemID(item.Get()));
}

void DialogResource::RemoveTextByName(const String& name) {
    if (Ptr<DialogText> text = FindTextByName(name))
        RemoveResText(GetTextID(text.Get()));
}

int DialogResource::CreateDialog(DialogDialog** out) {
    return EnterDialog(new (std::nothrow) DialogDialog(this, String()), out);
}

int DialogResource::CreateItem(DialogItem** out, const String& name) {
    return EnterItem(new (std::nothrow) DialogItem(this, name), out);
}

int DialogResource::CreateText(DialogText** out, const String& name) {
    return EnterText(new (std::nothrow) DialogText(this, name), out);
}

Ptr<DialogDialog> DialogResource::AddNewDialog() {
    String name;
    MakeUniqueElementName(Listed(mResDialogs, mDialogs), String("dialog "), name);
    DialogDialog* dialog = nullptr;
    const int id = CreateDialog(&dialog);
    return ListAndName(*this, mDialogs, id, dialog, &DialogResource::RemoveResDialog, name);
}

Ptr<DialogItem> DialogResource::AddNewSoloItem() {
    String name;
    MakeUniqueElementName(Listed(mResItems, mSoloItems), String("item "), name);
    DialogItem* item = nullptr;
    const int id = CreateItem(&item, name);
    return ListAndName(*this, mSoloItems, id, item, &DialogResource::RemoveResItem, name);
}

Ptr<DialogText> DialogResource::AddNewText() {
    String name;
    MakeUniqueElementName(Listed(mResTexts, mTexts), String("text "), name);
    DialogText* text = nullptr;
    const int id = CreateText(&text, name);
    return ListAndName(*this, mTexts, id, text, &DialogResource::RemoveResText, name);
}

int DialogResource::CopyDialog(const DialogDialog* source, DialogDialog** out) {
    return CopyInto(
        *this, source, out, [this] { return new (std::nothrow) DialogDialog(this, String()); },
        &DialogResource::EnterDialog);
}

int DialogResource::CopyBranch(const DialogBranch* source, DialogBranch** out) {
    return CopyInto(
        *this, source, out, [this] { return new (std::nothrow) DialogBranch(this, String()); },
        &DialogResource::EnterBranch);
}

int DialogResource::CopyItem(const DialogItem* source, DialogItem** out) {
    return CopyInto(
        *this, source, out, [this] { return new (std::nothrow) DialogItem(this, String()); },
        &DialogResource::EnterItem);
}

int DialogResource::CopyExchange(const DialogExchange* source, DialogExchange** out) {
    return CopyInto(
        *this, source, out, [this] { return new (std::nothrow) DialogExchange(this); }, &DialogResource::EnterExchange);
}

int DialogResource::CopyLine(const DialogLine* source, DialogLine** out) {
    return CopyInto(
        *this, source, out, [this] { return new (std::nothrow) DialogLine(this); }, &DialogResource::EnterLine);
}

int DialogResource::CopyText(const DialogText* source, DialogText** out) {
    return CopyInto(
        *this, source, out, [this] { return new (std::nothrow) DialogText(this, String()); },
        &DialogResource::EnterText);
}

Ptr<DialogDialog> DialogResource::PasteDialog(const DialogDialog* source) {
    if (source == nullptr)
        return nullptr;
    const String name =
        FreeName(source->mName, [this](const String& candidate) { return FindDialogByName(candidate) != nullptr; });
    DialogDialog* copy = nullptr;
    const int id = CopyDialog(source, &copy);
    return ListAndName(*this, mDialogs, id, copy, &DialogResource::RemoveResDialog, name);
}

Ptr<DialogItem> DialogResource::PasteSoloItem(const DialogItem* source) {
    if (source == nullptr)
        return nullptr;
    String name = source->mName;
    if (PostfixPreference("Dialog - Postfix Solo Items"))
        name =
            FreeName(name, [this](const String& candidate) { return FindSoloItemByName(candidate, false) != nullptr; });
    DialogItem* copy = nullptr;
    const int id = CopyItem(source, &copy);
    return ListAndName(*this, mSoloItems, id, copy, &DialogResource::RemoveResItem, name);
}

Ptr<DialogText> DialogResource::PasteText(const DialogText* source) {
    if (source == nullptr)
        return nullptr;
    String name = source->mName;
    if (PostfixPreference("Dialog - Postfix Text Items"))
        name = FreeName(name, [this](const String& candidate) { return FindTextByName(candidate) != nullptr; });
    DialogText* copy = nullptr;
    const int id = CopyText(source, &copy);
    return ListAndName(*this, mTexts, id, copy, &DialogResource::RemoveResText, name);
}

bool DialogResource::MoveDialog(const DialogDialog* dialog, bool up) {
    return MoveInList(mResDialogs, mDialogs, dialog, up);
}

bool DialogResource::MoveSoloItem(const DialogItem* item, bool up) {
    return MoveInList(mResItems, mSoloItems, item, up);
}

bool DialogResource::MoveText(const DialogText* text, bool up) {
    return MoveInList(mResTexts, mTexts, text, up);
}

bool DialogResource::MoveElementByUID(std::uint32_t uid, bool up) {
    if (Ptr<DialogDialog> dialog = FindDialogByUID(uid))
        return MoveDialog(dialog.Get(), up);
    if (Ptr<DialogItem> item = FindItemByUID(uid))
        return MoveSoloItem(item.Get(), up);
    if (Ptr<DialogText> text = FindTextByUID(uid))
        return MoveText(text.Get(), up);
    return false;
}
