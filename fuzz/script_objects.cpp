// Any bytes as a script chunk, run on a fresh state that holds engine objects: the agent "Hero"
// of the scene "room.scene", the scene's handle object and the table of the agent's runtime
// property set "hero.prop" (keys of several types). The chunk reaches them through the globals
// below, so it can copy their tables and userdata, delete the agent, release records to the
// collector, convert any value with every conversion of the script runtime, compare Symbol
// objects and have the engine call its callbacks with values of every form. Each run starts from
// the same objects and ends with the state shut down.
//
// The target bounds each run itself: a work budget (instructions counted by a count hook,
// allocated bytes, and a cost metered before each call whose work no instruction shows) and a
// memory cap.
// What reaches outside the process (files, the process's exit, native code), the debug library
// (which can rewrite any value's metatable), the pattern functions and load (whose work the
// instruction count does not see) are taken away first; string.rep and loadstring are bounded.
#include "animation/AnimationHooks.h"
#include "app/Application.h"
#include "app/GameEngine.h"
#include "chore/ChoreHooks.h"
#include "containers/ContainersHooks.h"
#include "containers/DCArray.h"
#include "core/math/Color.h"
#include "core/math/Polar.h"
#include "core/math/Quaternion.h"
#include "core/math/Rect.h"
#include "core/math/TRange.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "language/LanguageHooks.h"
#include "meta/ColorType.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/MetaHooks.h"
#include "playback/PlaybackController.h"
#include "propertyset/PropertySet.h"
#include "propertyset/PropertySetHooks.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Agent.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "script/LUAFunction.h"
#include "script/ScriptArgs.h"
#include "script/ScriptHooks.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "scriptapi/ScriptApiHooks.h"
#include "scriptapi/ScriptArguments.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kMemoryCap = 64u << 20;
// Work units a run may spend: one per instruction (counted by a hook every kHookInterval), one
// per kBytesPerUnit bytes allocated, and for the functions whose work an instruction does not
// show (calls into the engine, errors caught, library functions on long strings or tables) a
// cost metered before they run. Once it is spent every instruction and every allocation fails.
constexpr double kWorkBudget = 2e6;
constexpr int kHookInterval = 1000;
constexpr double kBytesPerUnit = 16.0;
constexpr double kEngineCallCost = 2000.0;
// string.rep's result and loadstring's text are bounded before the work is done.
constexpr double kMaxRepeatBytes = 1 << 20;
constexpr std::size_t kMaxChunkBytes = 1u << 16;

std::size_t gUsed = 0;
double gWorkLeft = 0;

// The objects of one run.
struct World {
    std::unique_ptr<Application> mpApplication;
    Handle<Scene> mRoom;
    Handle<PropertySet> mHeroProps;
    Ptr<Agent> mHero;
    std::vector<Ptr<PlaybackController>> mControllers;
    // The container a callback gets: here rather than on the stack, which a memory error in the
    // callback's call would leave without running its destructor.
    DCArray<int> mItems;
};
World* gpWorld = nullptr;

void* CappedAlloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    if (nsize > osize) {
        if (gWorkLeft <= 0 || nsize - osize > kMemoryCap - gUsed)
            return nullptr;
        gWorkLeft -= static_cast<double>(nsize - osize) / kBytesPerUnit;
    }
    void* block = ScriptManager::LuaAlloc(ud, ptr, osize, nsize);
    if (block != nullptr || nsize == 0)
        gUsed = gUsed - osize + nsize;
    return block;
}

void CountHook(lua_State* L, lua_Debug*);

// Raises once the budget is spent; from then on every instruction of this thread raises too, so
// no pcall loop outlasts it.
void Spend(lua_State* L, double units) {
    gWorkLeft -= units;
    if (gWorkLeft > 0)
        return;
    lua_sethook(L, &CountHook, LUA_MASKCOUNT, 1);
    luaL_error(L, "work budget spent");
}

void CountHook(lua_State* L, lua_Debug*) {
    Spend(L, kHookInterval);
}

double Length(lua_State* L, int index) {
    return lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TTABLE
               ? static_cast<double>(lua_objlen(L, index))
               : 0.0;
}

double EngineCallCost(lua_State*) {
    return kEngineCallCost;
}
// A caught error costs far more than an instruction: its message is made and the stack unwound.
double ErrorCatchCost(lua_State*) {
    return 2000.0;
}
double TextCost(lua_State* L) {
    double bytes = 0.0;
    for (int i = 1; i <= lua_gettop(L); ++i)
        bytes += Length(L, i);
    return 50.0 + bytes / kBytesPerUnit;
}
double RepeatCost(lua_State* L) {
    return 50.0 + Length(L, 1) * std::fmax(lua_tonumber(L, 2), 0.0) / kBytesPerUnit;
}
double TableCost(lua_State* L) {
    return 50.0 + 4.0 * Length(L, 1);
}
double SortCost(lua_State* L) {
    const double n = Length(L, 1);
    return 50.0 + 4.0 * n * std::log2(n + 1.0);
}
double UnpackCost(lua_State* L) {
    const double first = lua_isnumber(L, 2) ? lua_tonumber(L, 2) : 1.0;
    const double last = lua_isnumber(L, 3) ? lua_tonumber(L, 3) : Length(L, 1);
    return 50.0 + std::fmax(last - first, 0.0);
}
double CollectCost(lua_State* L) {
    return 1000.0 + 16.0 * lua_gc(L, LUA_GCCOUNT, 0);
}

struct Metered {
    const char* mpTable; // null: a global
    const char* mpName;
    double (*mpCost)(lua_State* L);
};
constexpr Metered kMetered[] = {
    {nullptr, "pcall", &ErrorCatchCost},
    {nullptr, "xpcall", &ErrorCatchCost},
    {nullptr, "print", &TextCost},
    {nullptr, "tostring", &TextCost},
    {nullptr, "tonumber", &TextCost},
    {nullptr, "unpack", &UnpackCost},
    {nullptr, "collectgarbage", &CollectCost},
    {nullptr, "loadstring", &TextCost},
    {"string", "byte", &TextCost},
    {"string", "char", &TextCost},
    {"string", "format", &TextCost},
    {"string", "lower", &TextCost},
    {"string", "upper", &TextCost},
    {"string", "reverse", &TextCost},
    {"string", "sub", &TextCost},
    {"string", "rep", &RepeatCost},
    {"table", "concat", &TableCost},
    {"table", "insert", &TableCost},
    {"table", "remove", &TableCost},
    {"table", "sort", &SortCost},
    {"table", "getn", &TableCost},
    {"table", "maxn", &TableCost},
    {"table", "foreach", &TableCost},
    {"table", "foreachi", &TableCost},
    {"table", "find", &TableCost},
    {"table", "contains", &TableCost},
};

// Upvalue 1: the function; upvalue 2: its cost function.
int CallMetered(lua_State* L) {
    auto cost = reinterpret_cast<double (*)(lua_State*)>(lua_touserdata(L, lua_upvalueindex(2)));
    Spend(L, cost(L));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Replaces the function at the top of the stack with its metered form.
void Meter(lua_State* L, double (*cost)(lua_State*)) {
    lua_pushlightuserdata(L, reinterpret_cast<void*>(cost));
    lua_pushcclosure(L, &CallMetered, 2);
}

// The objects of one run, made anew for each.
void MakeWorld() {
    static const bool sRegistered = [] {
        RegisterMetaTypes();
        RegisterContainersTypes();
        RegisterPropertySetTypes();
        RegisterSceneTypes();
        RegisterAnimationTypes();
        RegisterChoreTypes();
        RegisterLanguageTypes();
        InstallMetaHooks();
        InstallContainersHooks();
        InstallPropertySetHooks();
        InstallScriptHooks();
        InstallScriptApiHooks();
        return true;
    }();
    (void)sRegistered;
    gpWorld = new World;
    gpWorld->mpApplication = std::make_unique<Application>();
    ObjCacheMgr* cache = gpWorld->mpApplication->mpObjCache.get();
    gpWorld->mpApplication->mPrefs = cache->AddCachedObject<PropertySet>("prefs.prop", new PropertySet());
    gpWorld->mRoom = cache->AddCachedObject<Scene>("room.scene", new Scene());
    gpWorld->mRoom.GetObject()->mName = "Room";
    gpWorld->mHeroProps = cache->AddCachedObject<PropertySet>("hero.prop", new PropertySet());
    PropertySet& props = *gpWorld->mHeroProps.GetObject();
    props.SetKeyValue<int>("Count", 4, true);
    props.SetKeyValue<float>("Speed", 1.5f, true);
    props.SetKeyValue<bool>("Awake", true, true);
    props.SetKeyValue<String>("Mood", String("calm"), true);
    props.SetKeyValue<Vector3>("Pos", Vector3(1, 2, 3), true);
    props.SetKeyValue<Vector2>("Size", Vector2(1, 2), true);
    props.SetKeyValue<Color>("Tint", Color(1, 0, 0, 1), true);
    props.SetKeyValue<Quaternion>("Turn", Quaternion(0, 0, 0, 1), true);
    props.SetKeyValue<Polar>("Orbit", Polar(), true);
    props.SetKeyValue<TRange<float>>("Range", TRange<float>{0.0f, 1.0f}, true);
    props.SetKeyValue<Symbol>("Tag", Symbol("hero"), true);
    props.SetKeyValue<DCArray<int>>("Items", DCArray<int>(), true);
    props.SetKeyValue<Rect>("Box", Rect(), true);
    props.SetKeyValue<Handle<PropertySet>>("Other", gpWorld->mHeroProps, true);
    PropertySet::UpdateModifiedSets();
    gpWorld->mHero = Agent::CreateAgent("Hero", gpWorld->mRoom.GetObject());
    gpWorld->mHero->SetRuntimeProperties(gpWorld->mHeroProps);
}

// The state shut down and every object of the run gone, as the engine lets them go.
void DestroyWorld() {
    ScriptManager::Shutdown();
    gpWorld->mControllers.clear();
    PlaybackController::DeleteUnreferenced();
    if (gpWorld->mHero != nullptr) {
        Ptr<Agent> hero = gpWorld->mHero;
        gpWorld->mHero = nullptr;
        Agent::DeleteAgent(hero);
    }
    // The set holds a handle to itself.
    gpWorld->mHeroProps.GetObject()->ClearKeys(false);
    PropertySet::UpdateModifiedSets();
    delete gpWorld;
    gpWorld = nullptr;
}

// The globals the chunk reaches the engine through. Each reads its arguments with ScriptArgs
// and the runtime's conversions, as every script function does.

int Hero(lua_State* L) {
    lua_settop(L, 0);
    Ptr<ScriptObject> object = ScriptApi::GetAgentScriptObject(gpWorld->mHero.Get(), ScriptObject::AgentObject);
    if (object == nullptr)
        lua_pushnil(L);
    else
        object->PushTable(L, false);
    return 1;
}

int Room(lua_State* L) {
    lua_settop(L, 0);
    if (ScriptObject::PushForHandle(L, gpWorld->mRoom, ScriptObject::SceneHandle) == 0)
        lua_pushnil(L);
    return 1;
}

int Props(lua_State* L) {
    lua_settop(L, 0);
    if (ScriptObject::PushForHandle(L, gpWorld->mHeroProps, ScriptObject::PropertySetHandle) == 0)
        lua_pushnil(L);
    return 1;
}

int Kill(lua_State* L) {
    lua_settop(L, 0);
    if (gpWorld->mHero != nullptr) {
        Ptr<Agent> hero = gpWorld->mHero;
        gpWorld->mHero = nullptr;
        Agent::DeleteAgent(hero);
    }
    return 0;
}

int AgentName(lua_State* L) {
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const bool found = agent != nullptr;
    const String name = found ? agent->GetName() : String();
    agent = nullptr;
    lua_settop(L, 0);
    if (found)
        lua_pushlstring(L, name.data(), name.size());
    else
        lua_pushnil(L);
    return 1;
}

int SceneName(lua_State* L) {
    const bool found = ScriptApi::ToScene(L, 1) != nullptr;
    lua_settop(L, 0);
    lua_pushboolean(L, found ? 1 : 0);
    return 1;
}

// Every conversion of the argument; the sum of what they read.
int Convert(lua_State* L) {
    const ScriptArgs args(L);
    float sum = args.Number(1) + static_cast<float>(args.Int(1)) + (args.Bool(1) ? 1.0f : 0.0f);
    sum += static_cast<float>(args.Text(1).size());
    Vector2 v2;
    ScriptManager::ToVector2(L, 1, v2);
    Vector3 v3;
    ScriptManager::ToVector3(L, 1, v3);
    Quaternion q;
    ScriptManager::ToQuaternion(L, 1, q);
    Color c;
    ScriptManager::ToColor(L, 1, c);
    Polar p;
    ScriptManager::ToPolar(L, 1, p);
    TRange<float> r{0.0f, 0.0f};
    ScriptManager::ToRange(L, 1, r);
    sum += v2.x + v3.y + q.z + c.a + p.mR + r.max;
    const Symbol symbol = ScriptManager::ToSymbol(L, 1);
    const std::uint64_t id = ScriptManager::ToDlgObjID(L, 1);
    const HandleBase any = ScriptManager::ToHandle(L, 1);
    const Handle<PropertySet> set = ScriptManager::ToHandle<PropertySet>(L, 1);
    const Ptr<ScriptObject> object = ScriptManager::ToScriptObject(L, 1, false);
    const bool named = object != nullptr && !object->GetTypeName().empty();
    sum += static_cast<float>((symbol.GetCRC() ^ id) & 0xff) + (any.IsEmpty() ? 0.0f : 1.0f) +
           (set.IsEmpty() ? 0.0f : 1.0f) + (named ? 1.0f : 0.0f);
    lua_settop(L, 0);
    lua_pushnumber(L, sum);
    return 1;
}

int Sym(lua_State* L) {
    const Symbol symbol = ScriptManager::ToSymbol(L, 1);
    lua_settop(L, 0);
    ScriptManager::PushValue(L, symbol);
    return 1;
}

// Hands a script object's record to Lua's collector, as the engine does with values it lets go.
int Release(lua_State* L) {
    ScriptObject* object = ScriptManager::ToScriptObject(L, 1, true).Get();
    lua_settop(L, 0);
    // As the engine does: a record of its own lists, never one given up to its holders.
    if (object != nullptr && !object->IsThread() && (object->mFlags & ScriptObject::kFlagOrphan) == 0)
        object->ReleaseToLua(L, false);
    return 0;
}

// The engine calls the function (argument 1) through a LUAFunction with a value of the kind
// argument 2 names.
int Call(lua_State* L) {
    const int kind = ScriptArgs(L).Int(2);
    lua_settop(L, 1);
    if (ScriptManager::GetState() == nullptr)
        return 0;
    const int reference = ScriptManager::TakeRef(L);
    auto* callback = new LUAFunction();
    callback->TakeReference(reference);
    const int number = 7;
    const String text("text");
    const Symbol symbol("hero");
    const Vector3 position(1, 2, 3);
    DCArray<int>& items = gpWorld->mItems;
    items.ClearElements();
    items.AddElement(0, nullptr, &number, nullptr);
    const Rect box{};
    switch (kind) {
    case 0:
        callback->Call1(&number, GetMetaClassDescription<int>());
        break;
    case 1:
        callback->Call1(&text, GetMetaClassDescription<String>());
        break;
    case 2:
        callback->Call1(&symbol, GetMetaClassDescription<Symbol>());
        break;
    case 3:
        callback->Call1(&position, GetMetaClassDescription<Vector3>());
        break;
    case 4:
        callback->Call1(&items, GetMetaClassDescription<DCArray<int>>());
        break;
    case 5:
        callback->Call1(&box, GetMetaClassDescription<Rect>());
        break;
    case 6:
        callback->Call1(&gpWorld->mHeroProps, GetMetaClassDescription<Handle<PropertySet>>());
        break;
    default:
        callback->Call1(nullptr, nullptr);
        break;
    }
    callback->ReleaseReference();
    delete callback;
    return 0;
}

// A property-key callback on the named key of the hero's set: the engine calls the function
// (argument 2) when the key changes.
int Watch(lua_State* L) {
    const Symbol key(ScriptArgs(L).Text(1));
    lua_settop(L, 2);
    const int reference = ScriptManager::TakeRef(L);
    auto* callback = new LUAPropertyKeyCallback();
    callback->TakeReference(reference);
    callback->Attach(gpWorld->mHeroProps.GetObject(), key);
    lua_settop(L, 0);
    return 0;
}

// Changes the named key from the engine side to a fresh value of its type, then delivers the
// changes (the key callbacks run).
int Poke(lua_State* L) {
    const ScriptArgs args(L);
    const Symbol key(args.Text(1));
    const int seed = args.Int(2);
    PropertySet& props = *gpWorld->mHeroProps.GetObject();
    MetaClassDescription* type = props.GetKeyType(key);
    if (type == GetMetaClassDescription<int>())
        props.SetKeyValue<int>(key, seed, true);
    else if (type == GetMetaClassDescription<String>())
        props.SetKeyValue<String>(key, ScriptArgs::NumberText(static_cast<lua_Number>(seed)), true);
    else if (type == GetMetaClassDescription<Vector3>())
        props.SetKeyValue<Vector3>(key, Vector3(args.Number(2), args.Number(2), args.Number(2)), true);
    else if (type == GetMetaClassDescription<DCArray<int>>()) {
        DCArray<int> items;
        items.AddElement(0, nullptr, &seed, nullptr);
        props.SetKeyValue<DCArray<int>>(key, items, true);
    } else if (type == GetMetaClassDescription<Rect>()) {
        Rect box{};
        box.left = seed;
        props.SetKeyValue<Rect>(key, box, true);
    } else if (type == GetMetaClassDescription<Symbol>()) {
        props.SetKeyValue<Symbol>(key, Symbol(ScriptArgs::NumberText(static_cast<lua_Number>(seed))), true);
    } else if (type != nullptr) {
        props.RemoveKey(key);
    }
    lua_settop(L, 0);
    PropertySet::UpdateModifiedSets();
    return 0;
}

// A playback controller whose table the chunk gets; Drop deletes every one of them.
int Controller(lua_State* L) {
    lua_settop(L, 0);
    gpWorld->mControllers.emplace_back(new PlaybackController());
    ScriptManager::PushValue(L, *gpWorld->mControllers.back());
    return 1;
}

int Drop(lua_State* L) {
    lua_settop(L, 0);
    gpWorld->mControllers.clear();
    PlaybackController::DeleteUnreferenced();
    return 0;
}

// A userdata of size bytes (at most 64), each of them fill: what a script could hand over in
// place of the runtime's own.
int Forge(lua_State* L) {
    const ScriptArgs args(L);
    const int size = args.Int(1);
    const int fill = args.Int(2);
    lua_settop(L, 0);
    const std::size_t bytes = size < 0 ? 0 : (size > 64 ? 64 : static_cast<std::size_t>(size));
    std::memset(lua_newuserdata(L, bytes), fill & 0xff, bytes);
    return 1;
}

// string.rep with its result bounded before it is made.
int BoundedRep(lua_State* L) {
    const ScriptArgs args(L);
    const double length = static_cast<double>(args.IsText(1) ? args.Text(1).size() : 0);
    if (length * static_cast<double>(args.Number(2)) > kMaxRepeatBytes)
        return luaL_error(L, "string.rep result too large for the fuzz run");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// loadstring with its text bounded: the parser's time does not show in the instruction count.
int BoundedLoadstring(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING && lua_objlen(L, 1) > kMaxChunkBytes)
        return luaL_error(L, "chunk too large for the fuzz run");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int Prepare(lua_State* L) {
    const char* removed[][2] = {
        {"os", "exit"},      {"os", "remove"},     {"os", "rename"},       {"os", "tmpname"},
        {"os", "execute"},   {"os", "getenv"},     {"package", "loadlib"}, {"string", "find"},
        {"string", "match"}, {"string", "gmatch"}, {"string", "gsub"},
    };
    for (const auto& [table, field] : removed) {
        lua_getglobal(L, table);
        lua_pushnil(L);
        lua_setfield(L, -2, field);
        lua_pop(L, 1);
    }
    for (const char* global : {"io", "debug", "newproxy", "load"}) {
        lua_pushnil(L);
        lua_setglobal(L, global);
    }
    lua_getglobal(L, "string");
    lua_getfield(L, -1, "rep");
    lua_pushcclosure(L, &BoundedRep, 1);
    lua_setfield(L, -2, "rep");
    lua_pop(L, 1);
    lua_getglobal(L, "loadstring");
    lua_pushcclosure(L, &BoundedLoadstring, 1);
    lua_setglobal(L, "loadstring");
    for (const Metered& metered : kMetered) {
        if (metered.mpTable != nullptr)
            lua_getglobal(L, metered.mpTable);
        else
            lua_pushvalue(L, LUA_GLOBALSINDEX);
        lua_getfield(L, -1, metered.mpName);
        Meter(L, metered.mpCost);
        lua_setfield(L, -2, metered.mpName);
        lua_pop(L, 1);
    }
    const luaL_Reg functions[] = {
        {"Hero", &Hero},
        {"Room", &Room},
        {"Props", &Props},
        {"Kill", &Kill},
        {"AgentName", &AgentName},
        {"SceneName", &SceneName},
        {"Convert", &Convert},
        {"Sym", &Sym},
        {"Release", &Release},
        {"Call", &Call},
        {"Watch", &Watch},
        {"Poke", &Poke},
        {"Controller", &Controller},
        {"Drop", &Drop},
        {"Forge", &Forge},
    };
    for (const luaL_Reg& function : functions) {
        lua_pushcfunction(L, function.func);
        Meter(L, &EngineCallCost);
        lua_setglobal(L, function.name);
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MakeWorld();
    if (!ScriptManager::Initialize()) {
        DestroyWorld();
        return 0;
    }
    lua_State* L = ScriptManager::GetState();
    if (lua_cpcall(L, &Prepare, nullptr) != 0) {
        DestroyWorld();
        return 0;
    }
    gUsed = static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024u +
            static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNTB, 0));
    gWorkLeft = kWorkBudget;
    lua_setallocf(L, &CappedAlloc, nullptr);
    lua_sethook(L, &CountHook, LUA_MASKCOUNT, kHookInterval);

    ScriptManager::EngineEntry([&] {
        if (luaL_loadbuffer(L, reinterpret_cast<const char*>(data), size, "fuzz") == 0)
            lua_pcall(L, 0, 0, 0);
        lua_settop(L, 0);
    });
    // The engine's frame: the threads the chunk left run once more, then the sweep.
    ScriptManager::Update(0.1f);
    // No budget for what the shut-down does.
    if (ScriptManager::GetState() != nullptr)
        lua_sethook(ScriptManager::GetState(), nullptr, 0, 0);
    gWorkLeft = 1e300;
    DestroyWorld();
    return 0;
}
