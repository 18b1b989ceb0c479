#include "language/TextModule.h"

#include "app/DefaultPropertyFile.h"
#include "core/math/Color.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "language/Font.h"
#include "language/LanguageHooks.h"
#include "language/RenderObject_Text.h"
#include "language/TextAlignmentType.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "resources/FileSysBase.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"

namespace {

TextAlignmentType Alignment(int value) {
    TextAlignmentType alignment;
    alignment.mAlignmentType = value;
    return alignment;
}

} // namespace

void TextModule::Attach(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile) {
    if (!AgentHasModule(agent.Get(), moduleFile))
        return;
    Node* node = agent->GetNode();
    if (node == nullptr || node->GetObjData<RenderObject_Text>(Symbol(), false) != nullptr)
        return;
    auto* object = new RenderObject_Text(agent->GetScene());
    object->SetAgent(agent);
    if (node->AddObjData(object, Symbol()) == nullptr)
        delete object;
}

void TextModule::AddModuleKeys(PropertySet& file) {
    const LanguageHooks& hooks = GetLanguageHooks();
    // The panel's blue, as bytes 70, 114, 215.
    const Color background(70.0f / 255.0f, 114.0f / 255.0f, 215.0f / 255.0f, 1.0f);
    file.SetKeyValue(Symbol("Text Color"), Color(1.0f, 1.0f, 1.0f, 1.0f), true);
    file.SetKeyValue(Symbol("Text Font"), Handle<Font>(), true);
    file.SetKeyValue(Symbol("Text Scale"), 1.0f, true);
    file.SetKeyValue(Symbol("Non-Proportional Text Scale"), Vector3(1.0f, 1.0f, 1.0f), true);
    file.SetKeyValue(Symbol("Text Kerning"), 1.0f, true);
    file.SetKeyValue(Symbol("Text Leading"), 1.0f, true);
    file.SetKeyValue(Symbol("Text String"), String(), true);
    file.SetKeyValue(Symbol("Text Background"), false, true);
    file.SetKeyValue(Symbol("Text Confine"), false, true);
    file.SetKeyValue(Symbol("Text Alignment Horizontal"), Alignment(TextAlignmentType::eCentered), true);
    file.SetKeyValue(Symbol("Text Alignment Vertical"), Alignment(TextAlignmentType::eNone), true);
    file.SetKeyValue(Symbol("Text Shadow Color"), Color(0.0f, 0.0f, 0.0f, 1.0f), true);
    file.SetKeyValue(Symbol("Text Shadow Height"), 1.0f, true);
    file.SetKeyValue(Symbol("Text Background Color"), background, true);
    file.SetKeyValue(Symbol("Text Width"), 0.0f, true);
    file.SetKeyValue(Symbol("Text Min Width"), 0.0f, true);
    file.SetKeyValue(Symbol("Text Min Height"), 0.0f, true);
    file.SetKeyValue(Symbol("Text Extrude X"), 2.0f, true);
    file.SetKeyValue(Symbol("Text Extrude Y"), 2.0f, true);
    file.SetKeyValue(Symbol("Text Offset"), Vector3(0.0f, 0.0f, 0.0f), true);
    file.SetKeyValue(Symbol("Text Playback Speed"), 5.0f, true);
    file.SetKeyValue(Symbol("Text Percent To Display"), 1.0f, true);
    file.SetKeyValue(Symbol("Text Max Lines To Display"), 0, true);
    file.SetKeyValue(Symbol("Text Render Layer"), 0, true);
    if (hooks.mpAddTextDialogFileKey != nullptr)
        hooks.mpAddTextDialogFileKey(file);
    file.SetKeyValue(Symbol("Text Dialog Text Resource"), String(), true);
    if (hooks.mpAddTextDlgFileKey != nullptr)
        hooks.mpAddTextDlgFileKey(file);
    file.SetKeyValue(Symbol("Text Dialog 2.0 Node Name"), String(), true);
    file.SetKeyValue(Symbol("Text Key Agent Name"), String(), true);
    file.SetKeyValue(Symbol("Text Key Name"), String(), true);
    file.SetKeyValue(Symbol("Text Key Format String"), String(), true);
    file.SetKeyValue(Symbol("Text Reference Screen Size"), Vector2(800.0f, 600.0f), true);
    file.SetKeyValue(Symbol("Text World Space Z"), false, true);
}

bool TextModule::WriteDefaults() {
    return WriteDefaultPropertyFile(FileSysBase::kRootGameData, "game data folder", String(kModulePropertyFolder),
                                    kModuleFile, [](PropertySet& set) {
                                        AddModuleKeys(set);
                                        set.mPropertyFlags.Set(PropertySet::kFlagLoadedFromFile);
                                    });
}
