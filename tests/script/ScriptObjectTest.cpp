#include "script/ScriptObject.h"
#include "containers/DCArray.h"
#include "core/math/Color.h"
#include "core/math/Polar.h"
#include "core/math/Quaternion.h"
#include "core/math/TRange.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "meta/ColorType.h"
#include "meta/MathTypes.h"
#include "playback/PlaybackController.h"
#include "playback/PlaybackHooks.h"
#include "propertyset/PropertySetHooks.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ResourcesHooks.h"
#include "testsupport/ScriptFixture.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

// A cached property set "hero.prop" whose handle object scripts reach as the global "hero".
class ScriptObjectTest : public ScriptFixture {
protected:
    ScriptObjectTest() {
        mHero = mpApplication->mpObjCache->AddCachedObject<PropertySet>("hero.prop", new PropertySet());
        Set().SetKeyValue<int>("Count", 4, true);
        Init();
        PushGlobal("hero");
        lua_State* L = ScriptManager::GetState();
        lua_register(L, "MakeSymbol", &MakeSymbol);
        lua_register(L, "PropName", &PropName);
        lua_register(L, "AnyName", &AnyName);
        lua_register(L, "Vec2", &Vec2);
        lua_register(L, "Vec3", &Vec3);
        lua_register(L, "DlgId", &DlgId);
        lua_register(L, "GetKey", &GetKey);
        lua_register(L, "SetKey", &SetKey);
        lua_register(L, "IsScriptObject", &IsScriptObject);
        lua_register(L, "HoldAndRead", &HoldAndRead);
        mpConsole->Clear();
    }

    PropertySet& Set() { return *mHero.GetObject(); }

    // Pushes the set's handle object into a global.
    void PushGlobal(const char* name) {
        lua_State* L = ScriptManager::GetState();
        ScriptManager::PushValue(L, mHero);
        lua_setglobal(L, name);
    }
    ScriptObject* HeroObject() { return ScriptManager::FindScriptObject(mHero.GetObjectInfo()).Get(); }

    static int MakeSymbol(lua_State* L) {
        ScriptManager::PushValue(L, ScriptManager::ToSymbol(L, 1));
        return 1;
    }
    static int PropName(lua_State* L) {
        const Handle<PropertySet> handle = ScriptManager::ToHandle<PropertySet>(L, 1);
        lua_pushstring(L, handle.GetObjectName().c_str());
        return 1;
    }
    static int AnyName(lua_State* L) {
        const HandleBase handle = ScriptManager::ToHandle(L, 1);
        lua_pushstring(L, handle.GetObjectName().c_str());
        return 1;
    }
    static int Vec2(lua_State* L) {
        Vector2 value(5.0f, 5.0f);
        ScriptManager::ToVector2(L, 1, value);
        ScriptManager::PushVector2(L, value);
        return 1;
    }
    static int Vec3(lua_State* L) {
        Vector3 value(5.0f, 5.0f, 5.0f);
        ScriptManager::ToVector3(L, 1, value);
        ScriptManager::PushVector3(L, value);
        return 1;
    }

    // The id ToDlgObjID reads, in PushDlgObjID's form.
    static int DlgId(lua_State* L) {
        ScriptManager::PushDlgObjID(L, ScriptManager::ToDlgObjID(L, 1));
        return 1;
    }
    // A key of the set named by the first argument, read or written through its handle.
    static int GetKey(lua_State* L) {
        const Handle<PropertySet> set = ScriptManager::ToHandle<PropertySet>(L, 1);
        ScriptManager::GetPropertyValue(L, set, ScriptManager::ToSymbol(L, 2), true);
        return 1;
    }
    static int SetKey(lua_State* L) {
        const Handle<PropertySet> set = ScriptManager::ToHandle<PropertySet>(L, 1);
        ScriptManager::SetPropertyValue(L, set, ScriptManager::ToSymbol(L, 2), 3);
        return 0;
    }

    // Whether the argument converts, quietly, to a record.
    static int IsScriptObject(lua_State* L) {
        lua_pushboolean(L, ScriptManager::ToScriptObject(L, 1, true) != nullptr ? 1 : 0);
        return 1;
    }
    // A script function that holds the set's handle while it reads argument 2 in the named table
    // form; answers the first component read.
    static int HoldAndRead(lua_State* L) {
        const Handle<PropertySet> hold(String("hero.prop"));
        const std::string form = lua_tostring(L, 1);
        bool read = false;
        if (form == "Vector2") {
            Vector2 value;
            read = ScriptManager::ToVector2(L, 2, value);
        } else if (form == "Vector3") {
            Vector3 value;
            read = ScriptManager::ToVector3(L, 2, value);
        } else if (form == "Quaternion") {
            Quaternion value;
            read = ScriptManager::ToQuaternion(L, 2, value);
        } else if (form == "Color") {
            Color value;
            read = ScriptManager::ToColor(L, 2, value);
        } else if (form == "Polar") {
            Polar value;
            read = ScriptManager::ToPolar(L, 2, value);
        } else if (form == "Range") {
            TRange<float> value;
            read = ScriptManager::ToRange(L, 2, value);
        }
        lua_settop(L, 0);
        lua_pushboolean(L, read ? 1 : 0);
        return 1;
    }
    std::vector<std::string> ErrorLines() const { return LinesOn("ScriptError"); }

    Handle<PropertySet> mHero;
};

TEST_F(ScriptObjectTest, OneObjectIsOneTableUntilReleasedToLua) {
    PushGlobal("again");
    EXPECT_EQ(Eval("rawequal(hero, again)"), "true");
    ScriptObject* first = HeroObject();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ScriptObject::GetLiveCount(), 1);

    first->ReleaseToLua(ScriptManager::GetState(), false);
    EXPECT_EQ(HeroObject(), nullptr);
    PushGlobal("fresh");
    EXPECT_EQ(Eval("rawequal(hero, fresh)"), "false");
    EXPECT_NE(HeroObject(), first);
    // Both stand for the set.
    EXPECT_EQ(Eval("fresh.Count + hero.Count"), "8");
    EXPECT_EQ(ScriptObject::GetReleasedCount(), 1);

    // The released one goes when Lua collects its table, not before.
    EXPECT_EQ(Run("collectgarbage('collect')"), "");
    EXPECT_EQ(ScriptObject::GetReleasedCount(), 1);
    EXPECT_EQ(Run("hero = nil again = nil collectgarbage('collect')"), "");
    EXPECT_EQ(ScriptObject::GetReleasedCount(), 0);
    EXPECT_EQ(ScriptObject::GetLiveCount(), 1);
    EXPECT_EQ(Eval("fresh.Count"), "4");
}

// What scripts see of a kept record's table and of its "__ScriptObject", before and after Lua is
// given the record: the same table, a userdata without a metatable that stands for the record
// wherever it goes, then one whose metatable is hidden.
TEST_F(ScriptObjectTest, ATablesUserdataStandsForItsRecordBeforeAndAfterRelease) {
    PushGlobal("again");
    ASSERT_EQ(Run("tag = rawget(hero, '__ScriptObject') keys = {} for k in pairs(hero) do keys[#keys + 1] = k end"),
              "");
    EXPECT_EQ(Eval("type(tag)"), "userdata");
    EXPECT_EQ(Eval("getmetatable(tag)"), "nil");
    EXPECT_EQ(Eval("rawequal(tag, rawget(again, '__ScriptObject'))"), "true");
    EXPECT_EQ(Eval("#keys .. ' ' .. keys[1]"), "1 __ScriptObject");
    // The set's metatable, the one every property-set table shares.
    lua_State* L = ScriptManager::GetState();
    lua_getglobal(L, "hero");
    ASSERT_NE(lua_getmetatable(L, -1), 0);
    luaL_getmetatable(L, "PropertySetMetaTable");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, 0);
    // A key of a script's own table, and a field of another, like the table itself.
    EXPECT_EQ(Eval("({[tag] = 'found'})[rawget(again, '__ScriptObject')]"), "found");
    EXPECT_EQ(Eval("PropName({__ScriptObject = tag})"), "hero.prop");

    ScriptObject* record = HeroObject();
    record->ReleaseToLua(L, false);
    EXPECT_EQ(Eval("getmetatable(rawget(hero, '__ScriptObject'))"), "false");
    EXPECT_EQ(Eval("type(rawget(hero, '__ScriptObject'))"), "userdata");
    EXPECT_EQ(Eval("rawequal(hero, again)"), "true");
    EXPECT_EQ(Eval("hero.Count"), "4");
    // The tag taken before still leads to the record while it lives.
    EXPECT_EQ(Eval("PropName({__ScriptObject = tag})"), "hero.prop");
    EXPECT_EQ(Run("hero = nil again = nil collectgarbage('collect')"), "");
    EXPECT_EQ(ScriptObject::GetReleasedCount(), 0);
    mpConsole->Clear();
    EXPECT_EQ(Eval("IsScriptObject({__ScriptObject = tag})"), "false");
    EXPECT_TRUE(ErrorLines().empty());
}

// Released at the script memory limit, a record is not collected with its table (that would take a
// block past the limit, raised through the engine's caller): it waits for the state's end.
TEST_F(ScriptObjectTest, ARecordReleasedAtTheMemoryLimitWaitsForTheStatesEnd) {
    const std::size_t limit = ScriptManager::GetLuaMemoryLimit();
    ScriptManager::SetLuaMemoryLimit(ScriptManager::GetLuaBytes());
    HeroObject()->ReleaseToLua(ScriptManager::GetState(), false);
    ScriptManager::SetLuaMemoryLimit(limit);
    EXPECT_EQ(ScriptObject::GetReleasedCount(), 1);
    EXPECT_EQ(Eval("hero.Count"), "4");
    EXPECT_EQ(Run("hero = nil collectgarbage('collect')"), "");
    EXPECT_EQ(ScriptObject::GetReleasedCount(), 1);
    ScriptManager::Shutdown();
    EXPECT_EQ(ScriptObject::GetReleasedCount(), 0);
}

TEST_F(ScriptObjectTest, BoundRecordHoldsAHandleCountUntilShutdown) {
    HandleObjectInfo* record = mHero.GetObjectInfo();
    const int counted = record->ModifyHandleCount(0);
    ScriptManager::Shutdown();
    EXPECT_EQ(ScriptObject::GetLiveCount(), 0);
    EXPECT_EQ(record->ModifyHandleCount(0), counted - 1);
}

TEST_F(ScriptObjectTest, DeletedObjectsTableNoLongerLeadsToIt) {
    delete HeroObject();
    EXPECT_EQ(Eval("hero.Count"), "nil");
    EXPECT_THAT(ErrorLines(),
                ElementsAre(EndsWith(": Parameter at index 1 is not a valid Z4 object! (no script object)")));
    // A new push makes a new object.
    PushGlobal("hero");
    EXPECT_EQ(Eval("hero.Count"), "4");
}

TEST_F(ScriptObjectTest, EveryHolderOfADeletedObjectsUserdataConvertsToNoObject) {
    // A shallow copy of the table (a common table-copy helper) and a saved "__ScriptObject".
    ASSERT_EQ(Run("copy = {} for k, v in pairs(hero) do copy[k] = v end saved = rawget(hero, '__ScriptObject')"), "");
    EXPECT_EQ(Eval("PropName(copy)"), "hero.prop");
    delete HeroObject();
    for (const char* holder : {"hero", "copy", "{__ScriptObject = saved}"}) {
        SCOPED_TRACE(holder);
        mpConsole->Clear();
        EXPECT_EQ(Eval(std::string("PropName(") + holder + ")"), "");
        EXPECT_THAT(ErrorLines(),
                    ElementsAre(EndsWith(": Parameter at index 1 is not a valid Z4 object! (no script object)")));
    }
    // Quietly: nothing is written, nothing is found.
    mpConsole->Clear();
    EXPECT_EQ(Eval("IsScriptObject(copy)"), "false");
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(ScriptObjectTest, OnlyUserdataTheRuntimeMadeIsAScriptObject) {
    // The real one, moved to a table of the script's own, still counts.
    EXPECT_EQ(Eval("IsScriptObject({__ScriptObject = rawget(hero, '__ScriptObject')})"), "true");
    lua_State* L = ScriptManager::GetState();
    // A light userdata holding a record's address is none of the runtime's.
    lua_newtable(L);
    lua_pushlightuserdata(L, HeroObject());
    lua_setfield(L, -2, "__ScriptObject");
    lua_setglobal(L, "light");
    for (const char* table : {"{__ScriptObject = io.stdout}", "{__ScriptObject = newproxy()}", "light"}) {
        SCOPED_TRACE(table);
        mpConsole->Clear();
        EXPECT_EQ(Eval(std::string("IsScriptObject(") + table + ")"), "false");
        EXPECT_EQ(Eval(std::string("PropName(") + table + ")"), "");
        // Written also when quiet: quiet spares only a table without the field.
        const auto foreign = EndsWith(": Parameter at index 1 is not a valid Z4 object! (script object not made by "
                                      "the engine)");
        EXPECT_THAT(ErrorLines(), ElementsAre(foreign, foreign));
        // print shows nothing of it.
        mpConsole->Clear();
        EXPECT_EQ(Run(std::string("print(") + table + ")"), "");
        EXPECT_THAT(LinesOn("ScriptOutput"), ElementsAre(""));
    }
    EXPECT_EQ(Eval("hero.Count"), "4");
}

// A field the table lacks is read through its __index, inside a protected call: what that raises
// fails the read alone, never unwinding through the C++ frames that hold the set's handle.
TEST_F(ScriptObjectTest, ARaisingIndexMetamethodFailsTheConversionAndUnwindsNothing) {
    Set().SetKeyValue<Vector3>("Pos", Vector3(9, 9, 9), true);
    HandleObjectInfo* record = mHero.GetObjectInfo();
    const int counted = record->ModifyHandleCount(0);
    // (The engine's "error" only logs: assert raises.)
    ASSERT_EQ(Run("bad = setmetatable({x = 1, r = 1, min = 1}, {__index = function() assert(false, 'boom') end})"), "");
    // The store holds the set's handle while it converts, and stores nothing of a failed read.
    EXPECT_EQ(Run("hero.Pos = bad"), "");
    EXPECT_EQ(*Set().GetKeyValuePtr<Vector3>("Pos", false), Vector3(9, 9, 9));
    EXPECT_EQ(record->ModifyHandleCount(0), counted);
    EXPECT_EQ(ErrorLines().size(), 1u);
    // Every table form, read while a script function holds a handle.
    for (const char* form : {"Vector2", "Vector3", "Quaternion", "Color", "Polar", "Range"}) {
        SCOPED_TRACE(form);
        mpConsole->Clear();
        EXPECT_EQ(Eval(std::string("HoldAndRead('") + form + "', bad)"), "false");
        EXPECT_EQ(record->ModifyHandleCount(0), counted);
        EXPECT_THAT(ErrorLines(), ElementsAre(HasSubstr("could not be read: [string")));
    }
    // The same fields through a kind __index read whole.
    mpConsole->Clear();
    ASSERT_EQ(Run("good = setmetatable({}, {__index = function(t, k) return 2 end})"), "");
    EXPECT_EQ(Run("hero.Pos = good"), "");
    EXPECT_EQ(*Set().GetKeyValuePtr<Vector3>("Pos", false), Vector3(2, 2, 2));
    EXPECT_EQ(Eval("HoldAndRead('Quaternion', good)"), "true");
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(ScriptObjectTest, PropertySetTablesReadAndWriteTheSetsKeys) {
    EXPECT_EQ(Eval("hero.count"), "4");
    EXPECT_EQ(Eval("hero['']"), "nil");
    EXPECT_EQ(Eval("hero[true]"), "nil");
    EXPECT_EQ(Run("hero[''] = 5 hero[true] = 5 hero.Count = 6"), "");
    EXPECT_EQ(Set().GetKeyValuePtr<int>("Count", false) != nullptr ? *Set().GetKeyValuePtr<int>("Count", false) : -1,
              6);
    // The key lives in the set, never in the table.
    EXPECT_EQ(Eval("rawget(hero, 'Count')"), "nil");
    EXPECT_TRUE(mpConsole->Lines().empty());

    EXPECT_EQ(Run("hero.Missing = 5"), "");
    EXPECT_FALSE(Set().ExistKey("Missing", true));
    EXPECT_EQ(mpConsole->Lines(), (std::vector<ConsoleLine>{{0, "", "Key \"Missing\" not found in property set"}}));
}

TEST_F(ScriptObjectTest, ParentKeysReadThroughAndStoreLocally) {
    Handle<PropertySet> parent =
        mpApplication->mpObjCache->AddCachedObject<PropertySet>("base.prop", new PropertySet());
    parent.GetObject()->SetKeyValue<Vector3>("Pos", Vector3(1, 2, 3), true);
    ASSERT_TRUE(Set().AddParent(parent, false));
    EXPECT_EQ(Eval("hero.Pos.y"), "2");
    EXPECT_EQ(Run("hero.Pos = '4,5,6'"), "");
    EXPECT_EQ(*Set().GetKeyValuePtr<Vector3>("Pos", false), Vector3(4, 5, 6));
    EXPECT_EQ(*parent.GetObject()->GetKeyValuePtr<Vector3>("Pos", false), Vector3(1, 2, 3));
}

struct StoreCase {
    const char* key;
    const char* value;
    const char* readBack;
};

class ScriptStoreTest : public ScriptObjectTest, public testing::WithParamInterface<StoreCase> {};

TEST_P(ScriptStoreTest, StoresByTheKeysType) {
    Set().SetKeyValue<int>("Int", 1, true);
    Set().SetKeyValue<float>("Float", 1.5f, true);
    Set().SetKeyValue<String>("Text", String("old"), true);
    Set().SetKeyValue<Vector3>("Pos", Vector3(9, 9, 9), true);
    Set().SetKeyValue<Color>("Tint", Color(0.5f, 0.5f, 0.5f, 0.5f), true);
    Set().SetKeyValue<Quaternion>("Turn", Quaternion(0.5f, 0.5f, 0.5f, 0.5f), true);
    ASSERT_EQ(Run(R"(
        function fmt(v)
            if type(v) ~= "table" then return tostring(v) end
            local s = {}
            for _, k in ipairs({"x", "y", "z", "w", "r", "g", "b", "a"}) do
                if v[k] ~= nil then s[#s + 1] = k .. "=" .. tostring(v[k]) end
            end
            return table.concat(s, " ")
        end)"),
              "");
    const StoreCase& c = GetParam();
    ASSERT_EQ(Run(std::string("hero.") + c.key + " = " + c.value), "");
    EXPECT_EQ(Eval(std::string("fmt(hero.") + c.key + ")"), c.readBack);
    EXPECT_TRUE(ErrorLines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Conversions, ScriptStoreTest,
    testing::Values(StoreCase{"Int", "'12'", "12"}, StoreCase{"Int", "-3.9", "-3"},
                    // Beyond the int range a number saturates (2^31 - 1 reads back as its float);
                    // NaN is 0.
                    StoreCase{"Int", "1/0", "2147483648"}, StoreCase{"Int", "-2^40", "-2147483648"},
                    StoreCase{"Int", "0/0", "0"}, StoreCase{"Float", "'2.25'", "2.25"},
                    StoreCase{"Float", "true", "true"}, StoreCase{"Text", "7", "7"}, StoreCase{"Text", "nil", "old"},
                    // Numeric strings take the number path: a vector is left alone.
                    StoreCase{"Pos", "'12'", "x=9 y=9 z=9"}, StoreCase{"Pos", "'1,2,3'", "x=1 y=2 z=3"},
                    StoreCase{"Pos", "'1,2'", "x=1 y=2 z=2"}, StoreCase{"Pos", "{x=1}", "x=1 y=0 z=0"},
                    StoreCase{"Tint", "{r=1}", "r=1 g=0 b=0 a=0"}, StoreCase{"Turn", "'0,0,0,1'", "x=0 y=0 z=0 w=1"},
                    StoreCase{"Turn", "{w=1}", "x=0 y=0 z=0 w=1"}));

TEST_F(ScriptObjectTest, VectorArgumentsTakeTheirForms) {
    struct Case {
        const char* call;
        const char* result;
    };
    for (const Case& c : {Case{"Vec3('1,2,3')", "1 2 3"}, Case{"Vec3('1,2')", "1 2 2"}, Case{"Vec3('7')", "7 7 7"},
                          Case{"Vec3(7)", "7 7 7"}, Case{"Vec3('')", "0 0 0"}, Case{"Vec3({x=1})", "1 0 0"},
                          Case{"Vec3(true)", "5 5 5"}}) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(Eval(std::string("(function(v) return v.x .. ' ' .. v.y .. ' ' .. v.z end)(") + c.call + ")"),
                  c.result);
    }
    EXPECT_EQ(Eval("(function(v) return v.x .. ' ' .. v.y end)(Vec2('1,2'))"), "5 5");
    EXPECT_THAT(ErrorLines(), ElementsAre(EndsWith(" Vector3 parameter is not a string or lua table!"),
                                          EndsWith(" Vector2 parameter is not a lua table!")));
}

TEST_F(ScriptObjectTest, IntegersBeyondTwoToTheTwentyFourReadAsTheirFloat) {
    Set().SetKeyValue<int>("Big", 16777217, true);
    EXPECT_EQ(Eval("hero.Big"), "16777216");
}

TEST_F(ScriptObjectTest, SymbolObjectsCompareBySymbol) {
    EXPECT_EQ(Eval("MakeSymbol('Hello') == 'HELLO'"), "true");
    EXPECT_EQ(Eval("MakeSymbol('Hello') == 'world'"), "false");
    // A string has no __eq.
    EXPECT_EQ(Eval("'HELLO' == MakeSymbol('Hello')"), "false");
    // Two objects of one symbol are distinct tables, yet equal.
    EXPECT_EQ(Eval("rawequal(MakeSymbol('a'), MakeSymbol('a'))"), "false");
    EXPECT_EQ(Eval("MakeSymbol('a') == MakeSymbol('A')"), "true");
    EXPECT_EQ(Eval("MakeSymbol('a') == MakeSymbol('b')"), "false");
    EXPECT_EQ(Eval("MakeSymbol(MakeSymbol('x')) == 'X'"), "true");
    EXPECT_TRUE(ErrorLines().empty());
    // Symbol objects belong to Lua's collector.
    EXPECT_EQ(Run("collectgarbage('collect')"), "");
    EXPECT_EQ(ScriptObject::GetReleasedCount(), 0);
}

TEST_F(ScriptObjectTest, ScriptsCannotReachTheCollectorNorCompareWithoutOperands) {
    // A released userdata hides its metatable, so its "__gc" can neither be called nor swapped.
    EXPECT_EQ(Eval("getmetatable(rawget(MakeSymbol('a'), '__ScriptObject'))"), "false");
    // The Symbol metatable's __eq called as a plain function, without two operands.
    EXPECT_EQ(Eval("getmetatable(MakeSymbol('a')).__eq()"), "false");
    EXPECT_EQ(Eval("getmetatable(MakeSymbol('a')).__eq(1)"), "false");
    EXPECT_EQ(Eval("hero.Count"), "4");
}

TEST_F(ScriptObjectTest, AScriptWritingOverTheEnginesReferencesBreaksNothing) {
    // The references are integer keys of the globals table.
    ASSERT_EQ(Run("for i = 0, 64 do rawset(_G, i, i % 2 == 0 and {} or i) end"), "");
    EXPECT_EQ(Eval("hero.Count"), "4");
    EXPECT_EQ(Run("hero.Pos = {x = 1, y = 2, z = 3}"), "");
    EXPECT_EQ(Eval("Vec3({x = 1, y = 2, z = 3}).y"), "2");
    EXPECT_EQ(Eval("PropName(MakeSymbol('a'))"), "");
    EXPECT_EQ(Eval("PropName(hero)"), "hero.prop");
    EXPECT_EQ(Run("collectgarbage('collect')"), "");
    EXPECT_EQ(Run("print(hero, MakeSymbol('a'))"), "");
    delete HeroObject();
    EXPECT_EQ(Eval("PropName(hero)"), "");
}

TEST_F(ScriptObjectTest, InvalidSymbolsAreReported) {
    EXPECT_EQ(Eval("MakeSymbol(nil) == ''"), "true");
    EXPECT_EQ(Eval("MakeSymbol(false) == ''"), "true");
    EXPECT_THAT(ErrorLines(), ElementsAre(EndsWith(":Invalid Symbol"),
                                          EndsWith(": Parameter at index 1 is not a valid Z4 object! (no table)"),
                                          EndsWith(":Invalid Symbol")));
}

TEST_F(ScriptObjectTest, HandleArgumentsByNameOrObject) {
    EXPECT_EQ(Eval("PropName('forest.txt')"), "forest.prop");
    EXPECT_EQ(Eval("PropName('forest')"), "forest.prop");
    EXPECT_EQ(Eval("PropName(hero)"), "hero.prop");
    // An object of another kind gives the null handle.
    EXPECT_EQ(Eval("PropName(MakeSymbol('x'))"), "");
    EXPECT_EQ(Eval("AnyName(hero)"), "hero.prop");
    EXPECT_EQ(Eval("AnyName('other.prop')"), "other.prop");
    EXPECT_TRUE(ErrorLines().empty());
    EXPECT_EQ(Eval("PropName({})"), "");
    EXPECT_THAT(ErrorLines(),
                ElementsAre(EndsWith(": Parameter at index 1 is not a valid Z4 object! (no script object)")));
}

TEST_F(ScriptObjectTest, DlgObjectIdsFromTheirTextForm) {
    const std::string hello = "dlg_id: " + std::to_string(Symbol("hello").GetCRC());
    const std::string seven = "dlg_id: " + std::to_string(Symbol("7").GetCRC());
    struct Case {
        const char* argument;
        std::string id;
    };
    for (const Case& c :
         {Case{"'dlg_id: 42'", "dlg_id: 42"}, Case{"'dlg_id:  42x'", "dlg_id: 42"}, Case{"'dlg_id: abc'", "dlg_id: 0"},
          Case{"'dlg_id: dlg_id: 9'", "dlg_id: 9"},
          Case{"'dlg_id: 18446744073709551615'", "dlg_id: 18446744073709551615"}, Case{"'HELLO'", hello},
          Case{"7", seven}, Case{"''", "dlg_id: 0"}, Case{"nil", "dlg_id: 0"}, Case{"{}", "dlg_id: 0"}}) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(Eval(std::string("DlgId(") + c.argument + ")"), c.id);
    }
    EXPECT_TRUE(mpConsole->Lines().empty());
}

TEST_F(ScriptObjectTest, KeysByHandleLoadTheirSet) {
    EXPECT_EQ(Eval("GetKey('hero', 'count')"), "4");
    EXPECT_EQ(Run("SetKey('hero.prop', 'Count', '7')"), "");
    EXPECT_EQ(*Set().GetKeyValuePtr<int>("Count", false), 7);
    EXPECT_TRUE(mpConsole->Lines().empty());
    // A set that does not resolve reads nil and takes nothing; only the cache reports it.
    EXPECT_EQ(Eval("GetKey('nowhere', 'Count')"), "nil");
    EXPECT_EQ(Run("SetKey('nowhere', 'Count', 1)"), "");
    EXPECT_THAT(LinesOn("Cache"), ElementsAre("Failed to load: nowhere.prop"));
    EXPECT_TRUE(ErrorLines().empty());
    EXPECT_TRUE(LinesOn("ScriptOutput").empty());
}

// A value that scripts hold by its address (a container, or a type without a form of its own)
// unbinds its table when the key's value is replaced and when the key goes.
class ScriptBoundValueTest : public ScriptObjectTest, public testing::WithParamInterface<const char*> {
protected:
    ScriptBoundValueTest()
        : mSavedPlayback(GetPlaybackHooks()), mSavedPropertySet(GetPropertySetHooks()),
          mSavedResources(GetResourcesHooks()) {
        InstallScriptHooks();
        lua_register(ScriptManager::GetState(), "IsObject", [](lua_State* L) {
            Ptr<ScriptObject> object = ScriptManager::ToScriptObject(L, 1, true);
            lua_pushboolean(L, object != nullptr && object->mpObject != nullptr ? 1 : 0);
            return 1;
        });
    }
    ~ScriptBoundValueTest() override {
        SetPlaybackHooks(mSavedPlayback);
        SetPropertySetHooks(mSavedPropertySet);
        SetResourcesHooks(mSavedResources);
        luaL_setloadfilehook(nullptr);
    }

    // A new value of the case's type into the key "Value".
    void StoreValue(int seed) {
        if (std::string(GetParam()) == "DCArray<int>") {
            DCArray<int> items;
            items.AddElement(0, nullptr, &seed, nullptr);
            Set().SetKeyValue<DCArray<int>>("Value", items, true);
        } else {
            Rect rect;
            rect.left = seed;
            Set().SetKeyValue<Rect>("Value", rect, true);
        }
    }

    PlaybackHooks mSavedPlayback;
    PropertySetHooks mSavedPropertySet;
    ResourcesHooks mSavedResources;
};

TEST_P(ScriptBoundValueTest, TablesOfAKeysValueLeadNowhereOnceItGoes) {
    StoreValue(1);
    ASSERT_EQ(Run("a = hero.Value"), "");
    EXPECT_EQ(Eval("IsObject(a)"), "true");
    // Storing the value into itself keeps it.
    PropertySet::KeyInfo* info = Set().GetKeyInfo("Value", false, false);
    ASSERT_NE(info, nullptr);
    info->SetValue(&Set(), info->GetValuePtr(), info->GetValueType());
    EXPECT_EQ(Eval("IsObject(a)"), "true");

    StoreValue(2);
    EXPECT_EQ(Eval("IsObject(a)"), "false");
    ASSERT_EQ(Run("b = hero.Value"), "");
    EXPECT_EQ(Eval("IsObject(b)"), "true");
    Set().ClearKeys(false);
    EXPECT_EQ(Eval("IsObject(b)"), "false");
    EXPECT_TRUE(ErrorLines().empty());

    EXPECT_EQ(Run("a = nil b = nil collectgarbage('collect')"), "");
    EXPECT_EQ(ScriptObject::GetReleasedCount(), 0);
    // Only the set's own record is left.
    EXPECT_EQ(ScriptObject::GetLiveCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(ByAddress, ScriptBoundValueTest, testing::Values("DCArray<int>", "Rect"));

TEST_F(ScriptObjectTest, EveryReadOfAContainerKeyIsANewObjectOwnedByLua) {
    DCArray<int> items;
    Set().SetKeyValue<DCArray<int>>("Items", items, true);
    EXPECT_EQ(Eval("rawequal(hero.Items, hero.Items)"), "false");
    EXPECT_EQ(Eval("type(hero.Items)"), "table");
    const PropertySet::KeyInfo* info = Set().GetKeyInfo("Items", false, false);
    EXPECT_NE(info->mFlags & PropertySet::KeyInfo::kFlagKeepOnPrune, 0u);
    EXPECT_EQ(Run("collectgarbage('collect')"), "");
    EXPECT_EQ(ScriptObject::GetReleasedCount(), 0);
}

TEST_F(ScriptObjectTest, ADeletedControllersTableLeadsNowhere) {
    const PlaybackHooks saved = GetPlaybackHooks();
    InstallScriptHooks();
    // Whether the table leads to an engine object.
    lua_register(ScriptManager::GetState(), "IsObject", [](lua_State* L) {
        Ptr<ScriptObject> object = ScriptManager::ToScriptObject(L, 1, true);
        lua_pushboolean(L, object != nullptr && object->mpObject != nullptr ? 1 : 0);
        return 1;
    });
    {
        Ptr<PlaybackController> controller(new PlaybackController());
        ScriptManager::PushValue(ScriptManager::GetState(), *controller);
        lua_setglobal(ScriptManager::GetState(), "c");
        EXPECT_EQ(controller->GetScriptObjectCount(), 1);
        EXPECT_EQ(Eval("IsObject(c)"), "true");
        // Lua holds the record from its first push: its userdata's metatable is hidden, and every
        // push is a new table that equals the others through the shared "__eq".
        EXPECT_EQ(Eval("getmetatable(rawget(c, '__ScriptObject'))"), "false");
        ScriptManager::PushValue(ScriptManager::GetState(), *controller);
        lua_setglobal(ScriptManager::GetState(), "d");
        EXPECT_EQ(Eval("rawequal(c, d)"), "false");
        EXPECT_EQ(Eval("c == d"), "true");
        EXPECT_EQ(Eval("rawequal(getmetatable(c), getmetatable(d))"), "true");
        EXPECT_EQ(Eval("rawequal(rawget(c, '__ScriptObject'), rawget(d, '__ScriptObject'))"), "false");
        EXPECT_EQ(controller->GetScriptObjectCount(), 2);
        EXPECT_EQ(Run("d = nil collectgarbage('collect')"), "");
        EXPECT_EQ(controller->GetScriptObjectCount(), 1);
    }
    PlaybackController::DeleteUnreferenced();
    EXPECT_EQ(Eval("IsObject(c)"), "false");
    EXPECT_EQ(Run("c = nil collectgarbage('collect')"), "");
    EXPECT_EQ(ScriptObject::GetReleasedCount(), 0);
    EXPECT_EQ(ScriptObject::GetLiveCount(), 1);
    SetPlaybackHooks(saved);
}

} // namespace
