#include "services/NoteCategory.h"

#include "core/Console.h"
#include "meta/ColorType.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"

#include <map>

namespace {

struct Registry {
    UID::Generator mGenerator;
    std::map<String, NoteCategory> mCategories;
};

// Made on first use and never destroyed: nothing of it may outlive the engine heap at exit.
Registry& GetRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

} // namespace

void NoteCategory::Add(const String& name, const Color& color) {
    Registry& registry = GetRegistry();
    if (FindByName(name) != nullptr) {
        ConsoleLog(ConsoleLevel::kNotice, nullptr, "Warning, Note Category with name \"%s\" already exists\n",
                   name.c_str());
        return;
    }
    registry.mCategories.emplace(name, NoteCategory(registry.mGenerator, name, color));
}

NoteCategory* NoteCategory::FindByName(const String& name) {
    for (auto& [key, category] : GetRegistry().mCategories) {
        if (key.EqualsNoCase(name))
            return &category;
    }
    return nullptr;
}

NoteCategory* NoteCategory::FindByID(int id) {
    for (auto& [key, category] : GetRegistry().mCategories) {
        if (category.miUniqueID == id)
            return &category;
    }
    return nullptr;
}

void NoteCategory::ClearAll() {
    GetRegistry().mCategories.clear();
}

int NoteCategory::GetCount() {
    return static_cast<int>(GetRegistry().mCategories.size());
}

void NoteCategory::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<NoteCategory> b(description);
    b.BaseClass<UID::Owner>();
    b.Member<&NoteCategory::mName>("mName");
    b.Member<&NoteCategory::mColor>("mColor");
}
