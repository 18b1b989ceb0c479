#pragma once

#include "containers/Ptr.h"
#include "playback/PlaybackController.h"
#include "script/Lua.h"
#include "scriptapi/ScriptArguments.h"

#include <cstdint>
#include <vector>

// Globals that let test scripts make controllers and look inside them:
// - NewController(length, name, parent): a controller that is not playing, held by the test;
// - HasFlag(c, bit): whether the controller carries the bit;
// - Priority(c): its priority (-1000 without a controller).
// Install them in a state; Release kills and lets go of the controllers the scripts made.
class ControllerTestCalls {
public:
    static void Install(lua_State* L) {
        lua_register(L, "NewController", &NewController);
        lua_register(L, "HasFlag", &HasFlag);
        lua_register(L, "Priority", &Priority);
    }
    static void Release() {
        for (Ptr<PlaybackController>& controller : Held())
            controller->Kill();
        Held().clear();
        PlaybackController::DeleteUnreferenced();
    }
    // Release, then every controller killed and deleted: what the scripts played too.
    static void ReleaseAll() {
        Release();
        for (PlaybackController* c = PlaybackController::GetFirstController(); c != nullptr;
             c = PlaybackController::GetNextController(c))
            c->Kill();
        PlaybackController::DeleteUnreferenced();
    }
    static std::vector<Ptr<PlaybackController>>& Held() {
        static std::vector<Ptr<PlaybackController>> sHeld;
        return sHeld;
    }

private:
    static int NewController(lua_State* L) {
        Ptr<PlaybackController> controller(new PlaybackController());
        controller->SetLength(static_cast<float>(lua_tonumber(L, 1)));
        if (lua_isstring(L, 2))
            controller->SetName(Symbol(lua_tostring(L, 2)));
        if (Ptr<PlaybackController> parent = ScriptApi::ToController(L, 3))
            controller->SetParent(parent.Get());
        Held().push_back(controller);
        lua_settop(L, 0);
        ScriptApi::PushController(L, controller.Get());
        return 1;
    }
    static int HasFlag(lua_State* L) {
        const auto bit = static_cast<std::uint32_t>(lua_tonumber(L, 2));
        Ptr<PlaybackController> controller = ScriptApi::ToController(L, 1);
        lua_settop(L, 0);
        lua_pushboolean(L, controller != nullptr && controller->TestFlags(bit) ? 1 : 0);
        return 1;
    }
    static int Priority(lua_State* L) {
        Ptr<PlaybackController> controller = ScriptApi::ToController(L, 1);
        lua_settop(L, 0);
        lua_pushinteger(L, controller != nullptr ? controller->GetPriority() : -1000);
        return 1;
    }
};
