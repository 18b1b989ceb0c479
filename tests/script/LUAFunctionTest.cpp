// Script-function callbacks: equality of LUAFunction and LUAPropertyKeyCallback, calls with
// their argument, released references, and the console-line callback of TextBuffer lines.
#include "script/LUAFunction.h"
#include "containers/DCArray.h"
#include "core/TextBuffer.h"
#include "meta/Function1.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "script/ScriptObject.h"
#include "testsupport/ScriptFixture.h"

#include <string>

namespace {

class LUAFunctionTest : public ScriptFileFixture {
protected:
    LUAFunctionTest() {
        Init();
        // Whether the argument is a table that leads to a bound engine object.
        lua_register(ScriptManager::GetState(), "IsObject", [](lua_State* L) {
            Ptr<ScriptObject> object = ScriptManager::ToScriptObject(L, 1, true);
            lua_pushboolean(L, object != nullptr && object->mpObject != nullptr ? 1 : 0);
            return 1;
        });
        mpConsole->Clear();
    }
};

TEST_F(LUAFunctionTest, EqualityFollowsTheReferencedValueNotTheName) {
    ASSERT_EQ(Run("function f() end; g = f; function make() return function() end end; a = make(); b = make(); "
                  "n = 1"),
              "");
    LUAFunction f("f");
    LUAFunction g("g");
    LUAFunction a("a");
    LUAFunction b("b");
    EXPECT_NE(f.GetReference(), g.GetReference());
    EXPECT_TRUE(f.Equals(g));
    EXPECT_TRUE(g.Equals(f));
    EXPECT_FALSE(a.Equals(b));
    EXPECT_FALSE(f.Equals(a));
    // Any value but nil is referenced; nil and "" give none.
    LUAFunction number("n");
    LUAFunction missing("missing");
    LUAFunction none;
    EXPECT_NE(number.GetReference(), -1);
    EXPECT_EQ(missing.GetReference(), -1);
    EXPECT_TRUE(missing.Equals(none));
    EXPECT_EQ(f.mKind, LUAFunction::kKindLua);
    EXPECT_EQ(std::string(f.GetArgumentDescription()->GetTypeName().c_str()), "LUAFunction");
    // Not equal to another kind of callback.
    EXPECT_FALSE(f.Equals(Function1<int>(static_cast<void (*)(int)>(nullptr))));
}

TEST_F(LUAFunctionTest, CallPassesTheArgumentAndAnEmptyNameMakesItInert) {
    ASSERT_EQ(Run("got = {} function cb(v) got[#got + 1] = tostring(v) end"), "");
    LUAFunction callback("cb");
    const int number = 7;
    const String text("seven");
    callback.Call1(&number, GetMetaClassDescription<int>());
    callback.Call1(&text, GetMetaClassDescription<String>());
    callback.Call1(&number, nullptr);
    EXPECT_EQ(Eval("table.concat(got, ',')"), "7,seven,nil");
    // Copied values arrive as their tables.
    ASSERT_EQ(Run("function cb(v) got[#got + 1] = v.x .. ':' .. v.z end"), "");
    const Vector3 position(1.0f, 2.0f, 3.0f);
    LUAFunction copied("cb");
    copied.Call1(&position, GetMetaClassDescription<Vector3>());
    EXPECT_EQ(Eval("got[4]"), "1:3");
    ASSERT_EQ(Run("got[4] = nil"), "");
    EXPECT_EQ(lua_gettop(ScriptManager::GetState()), 0);

    const int reference = callback.GetReference();
    callback.SetFunctionName("");
    EXPECT_EQ(callback.GetReference(), -1);
    lua_rawgeti(ScriptManager::GetState(), LUA_GLOBALSINDEX, reference);
    EXPECT_FALSE(lua_isfunction(ScriptManager::GetState(), -1)); // released: a link of the free list
    lua_settop(ScriptManager::GetState(), 0);
    callback.Call1(&number, GetMetaClassDescription<int>());
    EXPECT_EQ(Eval("#got"), "3");
}

TEST_F(LUAFunctionTest, ArgumentsArriveAsPushValueMakesThem) {
    ASSERT_EQ(Run("function cb(v) kind = type(v) same = (v == 'Hello') held = v bound = IsObject(v) end"), "");
    LUAFunction callback("cb");
    // A Symbol is a Symbol object, equal to its name through its metatable.
    const Symbol hello("hello");
    callback.Call1(&hello, GetMetaClassDescription<Symbol>());
    EXPECT_EQ(Eval("kind"), "table");
    EXPECT_EQ(Eval("same"), "true");
    // A container is a table of its own while the call runs; the argument may be a temporary, so
    // what the script kept of it leads nowhere afterwards.
    {
        DCArray<int> items;
        callback.Call1(&items, GetMetaClassDescription<DCArray<int>>());
    }
    EXPECT_EQ(Eval("kind"), "table");
    EXPECT_EQ(Eval("bound"), "true");
    EXPECT_EQ(Eval("IsObject(held)"), "false");
    EXPECT_TRUE(LinesOn("ScriptError").empty());
    EXPECT_EQ(Run("held = nil collectgarbage('collect')"), "");
    EXPECT_EQ(ScriptObject::GetReleasedCount(), 0);
}

TEST_F(LUAFunctionTest, AKeyCallbackGetsTheKeyAsASymbolAndTheValueAsTheSetHasIt) {
    ASSERT_EQ(Run("function watch(key, value) named = (key == 'Items') kind = type(value) items = value "
                  "bound = IsObject(value) end"),
              "");
    Handle<PropertySet> handle =
        mpApplication->mpObjCache->AddCachedObject<PropertySet>("watched.prop", new PropertySet());
    PropertySet& set = *handle.GetObject();
    const Symbol key("Items");
    set.SetKeyValue<DCArray<int>>(key, DCArray<int>(), true);
    auto* callback = new LUAPropertyKeyCallback();
    lua_getglobal(ScriptManager::GetState(), "watch");
    callback->TakeReference(ScriptManager::TakeRef(ScriptManager::GetState()));
    ASSERT_TRUE(callback->Attach(&set, key));
    const int counted = handle.GetObjectInfo()->ModifyHandleCount(0);

    DCArray<int> more;
    const int seven = 7;
    more.AddElement(0, nullptr, &seven, nullptr);
    set.SetKeyValue<DCArray<int>>(key, more, true);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(Eval("named"), "true");
    EXPECT_EQ(Eval("kind"), "table");
    EXPECT_EQ(Eval("bound"), "true");
    EXPECT_EQ(handle.GetObjectInfo()->ModifyHandleCount(0), counted);
    // Read as a key's value: the key unbinds it when the value goes.
    EXPECT_EQ(Eval("IsObject(items)"), "true");
    set.SetKeyValue<DCArray<int>>(key, DCArray<int>(), true);
    EXPECT_EQ(Eval("IsObject(items)"), "false");
    EXPECT_TRUE(LinesOn("ScriptError").empty());
    LUAFunction::ReleaseAll();
}

TEST_F(LUAFunctionTest, ATakenReferenceOfTheStackTopPopsItAndEqualsTheGlobal) {
    lua_State* L = ScriptManager::GetState();
    lua_getglobal(L, "print");
    LUAFunction callback;
    callback.TakeReference(ScriptManager::TakeRef(L));
    EXPECT_EQ(lua_gettop(L), 0);
    LUAFunction print("print");
    EXPECT_TRUE(callback.Equals(print));
}

TEST_F(LUAFunctionTest, PropertyKeyCallbacksDifferBySetAndGoWithReleaseAll) {
    ASSERT_EQ(Run("seen = {} function watch(key, value) seen[#seen + 1] = tostring(value) end"), "");
    PropertySet first;
    PropertySet second;
    const Symbol key("volume");
    first.SetKeyValue<int>(key, 1, true);
    second.SetKeyValue<int>(key, 2, true);
    auto make = [](PropertySet* set, Symbol on) {
        auto* callback = new LUAPropertyKeyCallback();
        lua_getglobal(ScriptManager::GetState(), "watch");
        callback->TakeReference(ScriptManager::TakeRef(ScriptManager::GetState()));
        EXPECT_TRUE(callback->Attach(set, on));
        return callback;
    };
    LUAPropertyKeyCallback* onFirst = make(&first, key);
    LUAPropertyKeyCallback* onSecond = make(&second, key);
    EXPECT_EQ(lua_gettop(ScriptManager::GetState()), 0);
    EXPECT_FALSE(onFirst->Equals(*onSecond));
    EXPECT_TRUE(onFirst->Equals(*onFirst));
    EXPECT_EQ(std::string(onFirst->GetArgumentDescription()->GetTypeName().c_str()), "int");

    first.SetKeyValue<int>(key, 5, true);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(Eval("table.concat(seen, ',')"), "5");

    LUAFunction plain("watch");
    const int before = LUAFunction::GetCount();
    LUAFunction::ReleaseAll();
    EXPECT_EQ(plain.GetReference(), -1);
    EXPECT_FALSE(first.HasKeyCallback(key, onFirst));
    EXPECT_FALSE(second.HasKeyCallback(key, onSecond));
    EXPECT_EQ(LUAFunction::GetCount(), before - 2);
    first.SetKeyValue<int>(key, 6, true);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(Eval("#seen"), "1");
}

TEST_F(LUAFunctionTest, ShutdownReleasesEveryReference) {
    ASSERT_EQ(Run("function f() end"), "");
    LUAFunction f("f");
    ScriptManager::Shutdown();
    EXPECT_EQ(f.GetReference(), -1);
}

const TextBuffer::Line* gpTakenLine = nullptr;
void TakeLine(const TextBuffer::Line* line) {
    gpTakenLine = line;
}

TEST(TextBufferLineCallback, DescribesItsArgumentAsTheLineType) {
    Function1<TextBuffer::Line> callback(&TakeLine);
    EXPECT_EQ(std::string(callback.GetArgumentDescription()->GetTypeName().c_str()), "TextBuffer::Line");
    EXPECT_TRUE(callback.Equals(Function1<TextBuffer::Line>(&TakeLine)));
    EXPECT_EQ(callback.mKind, Function1<TextBuffer::Line>::kKindConstPointer);
    // The console hands its lines over by address.
    const TextBuffer::Line* line = reinterpret_cast<const TextBuffer::Line*>(&callback);
    callback.Call1(line, callback.GetArgumentDescription());
    EXPECT_EQ(gpTakenLine, line);
}

} // namespace
