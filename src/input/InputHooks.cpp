#include "input/InputHooks.h"

#include "app/AppHooks.h"
#include "app/GameWindow.h"
#include "containers/DCArray.h"
#include "input/Gamepad.h"
#include "input/InputMapper.h"
#include "input/PlatformInputMapper.h"
#include "meta/RegisterTypes.h"
#include "resources/Handle.h"
#include "scene/Agent.h"
#include "scene/Selectable.h"
#include "script/ScriptHooks.h"

namespace {

// A window event: the agent under the cursor when asked for.
void QueueWindowInputEvent(int code, int type, float x, float y, bool withAgent) {
    Agent* agent = nullptr;
    GameWindow* window = GameWindow::Get();
    if (withAgent && window != nullptr && window->IsActive()) {
        const WindowPoint cursor = GameWindow::GetCursorDevicePos();
        if (Selectable* selectable = Selectable::FindAtScreenPos(cursor.mX, cursor.mY, true))
            agent = selectable->mpAgent.Get();
    }
    InputMapper::QueueEvent(code, type, x, y, agent, -1);
}

} // namespace

void RegisterInputTypes() {
    RegisterTypes<InputMapper::RawEvent, InputMapper::EventMapping, DCArray<InputMapper::EventMapping>, InputMapper,
                  Handle<InputMapper>, PlatformInputMapper::EventMapping, DCArray<PlatformInputMapper::EventMapping>>();
}

void InstallInputHooks() {
    AppHooks app = GetAppHooks();
    app.mpQueueInputEvent = &QueueWindowInputEvent;
    app.mpSetGameInputActive = &InputMapper::SetGameInputActive;
    SetAppHooks(app);

    ScriptHooks script = GetScriptHooks();
    script.mpReleaseInputMapperReferences = &InputMapper::ReleaseScriptReferences;
    SetScriptHooks(script);
}
