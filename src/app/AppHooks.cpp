#include "app/AppHooks.h"

#include "app/GameEngine.h"
#include "app/Platform.h"
#include "core/Console.h"
#include "core/CoreHooks.h"
#include "core/GameEngineCore.h"
#include "platform/MessageBox.h"
#include "render/RenderHooks.h"
#include "resources/ResourcesHooks.h"

#include <string>

namespace {

constinit AppHooks gAppHooks;

class ConsoleMessageBoxSink final : public MessageBox::Sink {
public:
    int Show(const char* text, const char* caption, uint32_t flags) override {
        // Completing the console's pending line is main-thread work.
        if (GetConsole() == nullptr || !IsMainThread())
            return MessageBox::ShowHeadless(text, caption, flags);
        // A box starts on a line of its own.
        Platform::CompleteConsoleLine();
        const std::string line = MessageBox::FormatHeadless(text, caption);
        ConsoleLog(0, nullptr, "%s", line.c_str());
        return MessageBox::GetDefaultAnswer(flags);
    }
};

ConsoleMessageBoxSink gConsoleMessageBoxSink;

int ReportAssertToPlatform(const char* title, int value1, int value2, const char* message) {
    Platform* platform = GetPlatform();
    return platform != nullptr ? platform->ReportAssert(title, value1, value2, message) : 1;
}

bool IsSystemPausedByPlatform() {
    Platform* platform = GetPlatform();
    return platform != nullptr && platform->IsSystemPaused();
}

HandleObjectInfo* GetMainPrefsRecord() {
    Handle<PropertySet>* prefs = GameEngine::GetPrefs();
    return prefs != nullptr ? prefs->GetObjectInfo() : nullptr;
}

PropertySet* GetMainPrefs() {
    Handle<PropertySet>* prefs = GameEngine::GetPrefs();
    return prefs != nullptr ? prefs->GetObject() : nullptr;
}

} // namespace

const AppHooks& GetAppHooks() {
    return gAppHooks;
}

void SetAppHooks(const AppHooks& hooks) {
    gAppHooks = hooks;
}

void InstallAppHooks() {
    MessageBox::SetSink(&gConsoleMessageBoxSink);
    CoreHooks core = GetCoreHooks();
    core.mpReportAssert = &ReportAssertToPlatform;
    core.mpIsSystemPaused = &IsSystemPausedByPlatform;
    SetCoreHooks(core);

    ResourcesHooks resources = GetResourcesHooks();
    resources.mpGetPrefsRecord = &GetMainPrefsRecord;
    resources.mpSavePrefs = &GameEngine::SaveGamePrefs;
    SetResourcesHooks(resources);

    RenderHooks render = GetRenderHooks();
    render.mpGetMainPrefs = &GetMainPrefs;
    SetRenderHooks(render);
}
