// The subtitle family: scripts told when lines show and end, and lines read, hurried and bound
// to the agents that display them, by subtitle id.
#include "containers/DCArray.h"
#include "language/ActorAgentMapper.h"
#include "language/LineText.h"
#include "language/RenderObject_Text.h"
#include "language/Subtitle.h"
#include "playback/Callbacks.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "script/LUAFunction.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"
#include "scriptapi/ScriptLanguageText.h"

namespace {

// The list then holds only the function of that name (an empty name too: the list is never
// left empty by these calls).
int SetCallback(lua_State* L, Callbacks& callbacks) {
    const String name = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    callbacks.Clear();
    callbacks.Add(new LUAFunction(name));
    return 0;
}

int SubtitleSetCreateCallback(lua_State* L) {
    return SetCallback(L, Subtitle::GetCreateCallbacks());
}

int SubtitleSetDestroyCallback(lua_State* L) {
    return SetCallback(L, Subtitle::GetDestroyCallbacks());
}

int SubtitleSetBeginSequenceCallback(lua_State* L) {
    return SetCallback(L, Subtitle::GetBeginSequenceCallbacks());
}

int SubtitleSetEndSequenceCallback(lua_State* L) {
    return SetCallback(L, Subtitle::GetEndSequenceCallbacks());
}

// The live subtitle of argument 1's id, the stack cleared; null when none has it.
Subtitle* ReadSubtitle(lua_State* L) {
    const int id = ScriptArgs(L).Int(1);
    lua_settop(L, 0);
    return Subtitle::FindByID(id);
}

// Made under a protected call: the callers' texts are alive across it.
int PushText(lua_State* L, const String& text) {
    return PushTextResults(L, &text, 1);
}

int SubtitleGetPrefix(lua_State* L) {
    const Subtitle* subtitle = ReadSubtitle(L);
    return PushText(L, subtitle != nullptr ? subtitle->GetLinePrefix() : String());
}

// Without the director's comments unless the preferences say to keep them.
int SubtitleGetText(lua_State* L) {
    const Subtitle* subtitle = ReadSubtitle(L);
    String text = subtitle != nullptr ? subtitle->GetLineText() : String();
    if (ScriptLanguageText::StripDirectorsComments())
        StripBracketedText(text);
    return PushText(L, text);
}

// The texts inside "[" "]", in order, joined by ", ".
int SubtitleGetTextComments(lua_State* L) {
    const Subtitle* subtitle = ReadSubtitle(L);
    DCArray<String> comments;
    if (subtitle != nullptr)
        CollectDelimitedText(subtitle->GetLineText(), comments, "[", "]");
    String joined;
    for (int i = 0; i < comments.GetSize(); ++i) {
        if (i > 0)
            joined += ", ";
        joined += comments[i];
    }
    return PushText(L, joined);
}

int SubtitleGetAgentName(lua_State* L) {
    const Subtitle* subtitle = ReadSubtitle(L);
    return PushText(L, subtitle != nullptr ? ActorAgentMapper::GameActorToAgent(subtitle->GetLinePrefix()) : String());
}

// Reads the id and the agent, then clears the stack.
Subtitle* ReadSubtitleAndAgent(lua_State* L, Ptr<Agent>& agent) {
    const int id = ScriptArgs(L).Int(1);
    agent = ScriptApi::ToAgent(L, 2);
    lua_settop(L, 0);
    return Subtitle::FindByID(id);
}

int SubtitleBindDisplayAgent(lua_State* L) {
    Ptr<Agent> agent;
    Subtitle* subtitle = ReadSubtitleAndAgent(L, agent);
    if (subtitle != nullptr && agent != nullptr)
        subtitle->SetDisplayAgent(agent.Get());
    return 0;
}

// The agent's text lets go of its timing; the subtitle keeps its display agent.
int SubtitleUnbindDisplayAgent(lua_State* L) {
    Ptr<Agent> agent;
    const Subtitle* subtitle = ReadSubtitleAndAgent(L, agent);
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    if (subtitle == nullptr || node == nullptr)
        return 0;
    if (RenderObject_Text* text = node->GetObjData<RenderObject_Text>(Symbol(), false))
        text->SetPlaybackController(nullptr);
    return 0;
}

int SubtitleGetDlgInstanceID(lua_State* L) {
    const Subtitle* subtitle = ReadSubtitle(L);
    if (subtitle == nullptr || subtitle->mDlgInstanceID == -1)
        lua_pushnil(L);
    else
        lua_pushinteger(L, subtitle->mDlgInstanceID);
    return 1;
}

int SubtitleAdvanceToEnd(lua_State* L) {
    if (Subtitle* subtitle = ReadSubtitle(L))
        subtitle->AdvanceToEnd();
    return 0;
}

// Reads no argument: the caller's come back.
int AdvanceActiveSubtitles(lua_State* L) {
    Subtitle::AdvanceActive();
    return lua_gettop(L);
}

int SubtitleGetContribution(lua_State* L) {
    const Subtitle* subtitle = ReadSubtitle(L);
    const PlaybackController* controller = subtitle != nullptr ? subtitle->mpController.Get() : nullptr;
    lua_pushnumber(L, controller != nullptr ? controller->GetEffectiveContribution() : 0.0f);
    return 1;
}

int SubtitleGetLength(lua_State* L) {
    const Subtitle* subtitle = ReadSubtitle(L);
    const PlaybackController* controller = subtitle != nullptr ? subtitle->mpController.Get() : nullptr;
    lua_pushnumber(L, controller != nullptr ? controller->GetLength() : 0.0f);
    return 1;
}

int SubtitleGetController(lua_State* L) {
    const Subtitle* subtitle = ReadSubtitle(L);
    ScriptApi::PushController(L, subtitle != nullptr ? subtitle->mpController.Get() : nullptr);
    return 1;
}

} // namespace

void RegisterSubtitleFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"SubtitleSetCreateCallback", &SubtitleSetCreateCallback},
        {"SubtitleSetDestroyCallback", &SubtitleSetDestroyCallback},
        {"SubtitleSetBeginSequenceCallback", &SubtitleSetBeginSequenceCallback},
        {"SubtitleSetEndSequenceCallback", &SubtitleSetEndSequenceCallback},
        {"SubtitleGetPrefix", &SubtitleGetPrefix},
        {"SubtitleGetText", &SubtitleGetText},
        {"SubtitleGetTextComments", &SubtitleGetTextComments},
        {"SubtitleGetAgentName", &SubtitleGetAgentName},
        {"SubtitleBindDisplayAgent", &SubtitleBindDisplayAgent},
        {"SubtitleUnbindDisplayAgent", &SubtitleUnbindDisplayAgent},
        {"SubtitleGetDlgInstanceID", &SubtitleGetDlgInstanceID},
        {"SubtitleAdvanceToEnd", &SubtitleAdvanceToEnd},
        {"AdvanceActiveSubtitles", &AdvanceActiveSubtitles},
        {"SubtitleGetContribution", &SubtitleGetContribution},
        {"SubtitleGetLength", &SubtitleGetLength},
        {"SubtitleGetController", &SubtitleGetController},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eSubtitle, kFunctions);
}
