// The text family: the "Text ..." keys of an agent's runtime set, and the agent's text object
// (pages, lines, sizes, page stepping and the controller that reveals the text).
#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/math/Color.h"
#include "language/Font.h"
#include "language/RenderObject_Text.h"
#include "playback/PlaybackController.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <cmath>
#include <vector>

namespace {

constexpr const char kTextKeyString[] = "Text String";
constexpr const char kTextKeyBackground[] = "Text Background";
constexpr const char kTextKeyBackgroundColor[] = "Text Background Color";
constexpr const char kTextKeyColor[] = "Text Color";
constexpr const char kTextKeyFont[] = "Text Font";
constexpr const char kTextKeyKerning[] = "Text Kerning";
constexpr const char kTextKeyMinWidth[] = "Text Min Width";
constexpr const char kTextKeyScale[] = "Text Scale";
constexpr const char kTextKeyWidth[] = "Text Width";
constexpr const char kTextControllerPrefix[] = "ScriptTextPBC_";

PropertySet* TextAgentProperties(const Ptr<Agent>& agent) {
    return agent != nullptr ? agent->GetRuntimeProperties() : nullptr;
}

// The text object on the agent's node; none is made here.
RenderObject_Text* TextObjectOf(const Ptr<Agent>& agent) {
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    return node != nullptr ? node->GetObjData<RenderObject_Text>(Symbol(), false) : nullptr;
}

// The key := value on the agent's own runtime set (made when absent); the text object hears it
// through its key callback.
template <class T> void SetTextKey(const Ptr<Agent>& agent, const char* key, const T& value) {
    if (PropertySet* props = TextAgentProperties(agent))
        props->SetKeyValue<T>(Symbol(key), value, true);
}

// Every number-valued setter: agent, value.
template <const char* kKey> int TextSetNumberKey(lua_State* L) {
    const float value = ScriptArgs(L).Number(2);
    {
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        SetTextKey<float>(agent, kKey, value);
    }
    lua_settop(L, 0);
    return 0;
}

// Every colour-valued setter: agent, colour (opaque black when it is no table).
template <const char* kKey> int TextSetColorKey(lua_State* L) {
    Color color(0.0f, 0.0f, 0.0f, 1.0f);
    ScriptManager::ToColor(L, 2, color);
    {
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        SetTextKey<Color>(agent, kKey, color);
    }
    lua_settop(L, 0);
    return 0;
}

int TextRenderEmptyChars(lua_State* L) {
    const bool on = ScriptArgs(L).Bool(1);
    lua_settop(L, 0);
    RenderObject_Text::SetRenderEmptyChars(on);
    return 0;
}

void PushTextValue(lua_State* L, const String& value) {
    PushTextResults(L, &value, 1);
}
void PushTextValue(lua_State* L, const Color& value) {
    ScriptManager::PushColor(L, value);
}
void PushTextValue(lua_State* L, float value) {
    lua_pushnumber(L, value);
}

// Every getter of a key: its value from the runtime set or one of its parents; nil when none
// holds it or there is no agent.
template <class T, const char* kKey> int TextGetKey(lua_State* L) {
    T value{};
    bool found = false;
    {
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        if (PropertySet* props = TextAgentProperties(agent))
            found = props->GetKeyValue<T>(Symbol(kKey), value, true);
    }
    lua_settop(L, 0);
    if (found)
        PushTextValue(L, value);
    else
        lua_pushnil(L);
    return lua_gettop(L);
}

int TextSet(lua_State* L) {
    const String text = ScriptArgs(L).Text(2);
    {
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        SetTextKey<String>(agent, kTextKeyString, text);
    }
    lua_settop(L, 0);
    return 0;
}

int TextEnableBackground(lua_State* L) {
    const bool on = ScriptArgs(L).Bool(2);
    {
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        SetTextKey<bool>(agent, kTextKeyBackground, on);
    }
    lua_settop(L, 0);
    return 0;
}

// Only a font that loads replaces the current one.
int TextSetFont(lua_State* L) {
    {
        const Handle<Font> font = ScriptApi::ToResource<Font>(L, 2);
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        if (ScriptApi::ToLoadedResource(font) != nullptr)
            SetTextKey<Handle<Font>>(agent, kTextKeyFont, font);
    }
    lua_settop(L, 0);
    return 0;
}

int TextGetNumPages(lua_State* L) {
    int pages = -1;
    {
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        if (RenderObject_Text* text = TextObjectOf(agent))
            pages = text->GetNumPages();
    }
    lua_settop(L, 0);
    if (pages < 0)
        lua_pushnil(L);
    else
        lua_pushinteger(L, pages);
    return 1;
}

int TextGetCurPage(lua_State* L) {
    int page = -1;
    bool found = false;
    {
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        if (const RenderObject_Text* text = TextObjectOf(agent)) {
            page = text->GetCurrentPage();
            found = true;
        }
    }
    lua_settop(L, 0);
    if (found)
        lua_pushinteger(L, page);
    else
        lua_pushnil(L);
    return 1;
}

// A page other than the current one, from 0 to the last, is taken and laid out at once.
int TextSetCurPage(lua_State* L) {
    const int page = ScriptArgs(L).Int(2);
    {
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        if (RenderObject_Text* text = TextObjectOf(agent)) {
            text->SetCurrentPage(page);
            if (text->IsLayoutDirty())
                text->Layout();
        }
    }
    lua_settop(L, 0);
    return 0;
}

// The page the reveal has reached becomes current; then the controller (when there is one)
// skips to where the next page begins.
int TextAdvancePage(lua_State* L) {
    bool advanced = false;
    {
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        if (RenderObject_Text* text = TextObjectOf(agent)) {
            text->SetCurrentPage(text->GetPageAtDisplayPosition());
            advanced = text->AdvancePage();
        }
    }
    lua_settop(L, 0);
    lua_pushboolean(L, advanced ? 1 : 0);
    return 1;
}

// The text argument (read only when given): a non-empty one is measured with the object's
// settings, otherwise the object's own text is.
template <bool kHeight> int TextMeasure(lua_State* L) {
    const ScriptArgs args(L);
    float size = 0.0f;
    {
        const String given = args.Count() > 1 ? args.Text(2) : String();
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        if (RenderObject_Text* text = TextObjectOf(agent)) {
            if (given.empty())
                size = kHeight ? text->GetHeight() : text->GetWidth();
            else
                size = kHeight ? text->GetHeight(given) : text->GetWidth(given);
        }
    }
    lua_settop(L, 0);
    lua_pushnumber(L, std::fabs(size));
    return 1;
}

// A new controller of length 0 for the text object, which lets go of the one it held; it is not
// started here. Nil without the agent or the object.
int TextCreatePlaybackController(lua_State* L) {
    Ptr<PlaybackController> controller;
    {
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        if (RenderObject_Text* text = TextObjectOf(agent)) {
            controller = new PlaybackController();
            if (controller != nullptr) {
                controller->SetLength(0.0f);
                controller->SetName(Symbol(String(kTextControllerPrefix) + agent->GetName()));
                text->SetPlaybackController(controller.Get());
            }
        }
    }
    lua_settop(L, 0);
    // The text object holds it: nothing of ours needs to outlive the push.
    PlaybackController* held = controller.Get();
    controller = nullptr;
    ScriptApi::PushController(L, held);
    return 1;
}

// The text argument when given and not empty, else the object's own text (brought up to date).
String TextToBreak(RenderObject_Text& text, const String& given) {
    if (!given.empty())
        return given;
    text.GetNumPages();
    return text.mText;
}

// No value at all (not even nil) without the agent or its text object.
int TextGetLines(lua_State* L) {
    const ScriptArgs args(L);
    std::vector<String> lines;
    bool found = false;
    {
        const String given = args.Count() > 1 ? args.Text(2) : String();
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        if (RenderObject_Text* text = TextObjectOf(agent)) {
            found = true;
            DCArray<String> broken;
            text->GetLines(TextToBreak(*text, given), &broken);
            lines.assign(broken.begin(), broken.end());
        }
    }
    lua_settop(L, 0);
    if (!found)
        return 0;
    return PushTextTable(L, lines.data(), static_cast<int>(lines.size()));
}

int TextGetNumLines(lua_State* L) {
    const ScriptArgs args(L);
    int count = 0;
    {
        const String given = args.Count() > 1 ? args.Text(2) : String();
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        if (RenderObject_Text* text = TextObjectOf(agent))
            count = text->GetNumLines(TextToBreak(*text, given));
    }
    lua_settop(L, 0);
    lua_pushinteger(L, count);
    return 1;
}

int TextGetLineHeight(lua_State* L) {
    float height = 0.0f;
    {
        const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        // As tall as the line draws: the font's line height under the text scale.
        if (RenderObject_Text* text = TextObjectOf(agent))
            height = text->GetLineHeight() * text->GetScale();
    }
    lua_settop(L, 0);
    lua_pushnumber(L, height);
    return 1;
}

} // namespace

void RegisterTextFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"TextRenderEmptyChars", &TextRenderEmptyChars},
        {"TextGet", &TextGetKey<String, kTextKeyString>},
        {"TextSet", &TextSet},
        {"TextEnableBackground", &TextEnableBackground},
        {"TextGetBackgroundColor", &TextGetKey<Color, kTextKeyBackgroundColor>},
        {"TextSetBackgroundColor", &TextSetColorKey<kTextKeyBackgroundColor>},
        {"TextSetColor", &TextSetColorKey<kTextKeyColor>},
        {"TextSetFont", &TextSetFont},
        {"TextSetKerning", &TextSetNumberKey<kTextKeyKerning>},
        {"TextGetMinWidth", &TextGetKey<float, kTextKeyMinWidth>},
        {"TextSetMinWidth", &TextSetNumberKey<kTextKeyMinWidth>},
        {"TextSetScale", &TextSetNumberKey<kTextKeyScale>},
        {"TextSetWidth", &TextSetNumberKey<kTextKeyWidth>},
        {"TextGetNumPages", &TextGetNumPages},
        {"TextGetCurPage", &TextGetCurPage},
        {"TextSetCurPage", &TextSetCurPage},
        {"TextAdvancePage", &TextAdvancePage},
        {"TextGetHeight", &TextMeasure<true>},
        {"TextGetWidth", &TextMeasure<false>},
        {"TextCreatePlaybackController", &TextCreatePlaybackController},
        {"TextGetLines", &TextGetLines},
        {"TextGetNumLines", &TextGetNumLines},
        {"TextGetLineHeight", &TextGetLineHeight},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eText, kFunctions);
}
