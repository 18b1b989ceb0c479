#include "language/LanguageHooks.h"

#include "app/AppHooks.h"
#include "containers/Map.h"
#include "language/ActorAgentMapper.h"
#include "language/DialogUI.h"
#include "language/Font.h"
#include "language/LanguageDB.h"
#include "language/LanguageDatabase.h"
#include "language/LanguageNames.h"
#include "language/LanguageRegister.h"
#include "language/LanguageRes.h"
#include "language/LanguageResProxy.h"
#include "language/LanguageResource.h"
#include "language/LineText.h"
#include "language/RenderObject_Text.h"
#include "language/Subtitle.h"
#include "language/TextAlignmentType.h"
#include "language/TextModule.h"
#include "meta/RegisterTypes.h"
#include "scene/SceneHooks.h"
#include "script/ScriptHooks.h"

namespace {

constinit LanguageHooks gLanguageHooks;

} // namespace

const LanguageHooks& GetLanguageHooks() {
    return gLanguageHooks;
}

void SetLanguageHooks(const LanguageHooks& hooks) {
    gLanguageHooks = hooks;
}

void RegisterLanguageTypes() {
    RegisterTypes<LanguageRes, LanguageDB, LanguageResProxy, Map<int, LanguageResource>, TextAlignmentType>();
    RegisterTypes<LanguageDatabase, Handle<LanguageDatabase>, Handle<LanguageRes>, HandleLock<LanguageResource>,
                  HandleLock<LanguageRes>, Subtitle, InstanceID, RenderObject_Text, Range, DCArray<Range>>();
    RegisterTypes<TRect<float>, Font::GlyphInfo, DCArray<Font::GlyphInfo>, DCArray<Z4Texture>, Font, Handle<Font>>();
    RegisterTypes<ActorAgentMapper, Handle<ActorAgentMapper>, LanguageRegister, Handle<LanguageRegister>>();
}

void InstallLanguageHooks() {
    AppHooks app = GetAppHooks();
    app.mpIsLanguageName = &IsValidLanguage;
    app.mpIsLanguageLocalization = &IsValidLanguage;
    app.mpGetGameLanguage = &GetGameLanguage;
    app.mpSetGameLanguage = &SetGameLanguage;
    app.mpSetGameLanguageDatabase = &SetGameLanguageDatabase;
    SetAppHooks(app);

    // Linked on the periodic list before the engine runs.
    DialogUI::Get();
    ScriptHooks script = GetScriptHooks();
    script.mpClearDialogTestCallback = [] { DialogUI::Get().ForgetDlgTestFunction(); };
    script.mpDetachAllSubtitles = &Subtitle::EndAll;
    script.mpClearSubtitleCallbacks = &Subtitle::ClearCallbacks;
    SetScriptHooks(script);

    SceneHooks scene = GetSceneHooks();
    scene.mpResetSubtitleSequences = &Subtitle::ResetSequences;
    scene.mpAttachText = &TextModule::Attach;
    SetSceneHooks(scene);
}
