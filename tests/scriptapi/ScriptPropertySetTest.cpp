// The property family: keys, conversions, parents, imports and key callbacks.
#include "ScriptFunctionFixture.h"

#include "propertyset/PropertySet.h"
#include "resources/ObjCacheMgr.h"

namespace {

// "s.prop" with three own keys (a, b, shared) and the parent "p.prop" with five (shared, c, d,
// e, f); "q.prop" and "r.prop" are cached and empty.
class ScriptPropertySetTest : public ScriptFunctionFixture {
protected:
    ScriptPropertySetTest() {
        mP = Make("p.prop");
        mS = Make("s.prop");
        Make("q.prop");
        Make("r.prop");
        for (const char* key : {"shared", "c", "d", "e", "f"})
            P().SetKeyValue<int>(Symbol(key), 5, true);
        S().SetKeyValue<int>(Symbol("a"), 1, true);
        S().SetKeyValue<float>(Symbol("b"), 1.5f, true);
        S().SetKeyValue<int>(Symbol("shared"), 3, true);
        S().AddParent(mP, false);
        PropertySet::UpdateModifiedSets();
        mpConsole->Clear();
    }
    ~ScriptPropertySetTest() override { PropertySet::UpdateModifiedSets(); }

    Handle<PropertySet> Make(const char* name) {
        Handle<PropertySet> handle = mpApplication->mpObjCache->AddCachedObject<PropertySet>(name, new PropertySet());
        mSets.push_back(handle);
        return handle;
    }
    PropertySet& S() { return *mS.GetObject(); }
    PropertySet& P() { return *mP.GetObject(); }

    Handle<PropertySet> mS;
    Handle<PropertySet> mP;
    std::vector<Handle<PropertySet>> mSets;
};

// A cached set changed for the first time is kept from then on.
ConsoleLine Purgable(const std::string& name) {
    return {2, "", "\"" + name + "\" has been modified, marking it a non-purgable."};
}

const ConsoleLine kKeyNotFound{0, "", "Key \"missing\" not found in property set"};

TEST_F(ScriptPropertySetTest, ValuesConvertByTheKeysType) {
    ExpectCases({
        {"PropertySet('s', 'missing', 1) return PropertyExists('s', 'missing')", {"false"}, {kKeyNotFound}},
        {"PropertyCreate('s', 'n', 'int', 1) return PropertyGet('s', 'n')", {"1"}, {}},
        {"PropertySet('s', 'n', 2.7) return PropertyGet('s', 'n')", {"2"}, {}},
        {"PropertySet('s', 'n', -2.7) return PropertyGet('s', 'n')", {"-2"}, {}},
        {"PropertySet('s', 'n', nil) return PropertyGet('s', 'n')", {"-2"}, {}},
        {"PropertySet('s', 'n', '7') return PropertyGet('s', 'n')", {"7"}, {}},
        {"PropertySet('s', 'n', true) return PropertyGet('s', 'n')", {"true"}, {}},
        {"PropertySet('s', 'b', 4) return PropertyGet('s', 'b')", {"4"}, {}},
        {"PropertyCreate('s', 'v', 'Vector3') PropertySet('s', 'v', 5) return PropertyGet('s', 'v').x", {"0"}, {}},
        {"PropertySet('s', 'v', '1,2,3') local v = PropertyGet('s', 'v') return v.x, v.y, v.z", {"1", "2", "3"}, {}},
        {"PropertySet('s', 'v', {x = 4, y = 5, z = 6}) return PropertyGet('s', 'v').z", {"6"}, {}},
        {"PropertyCreate('s', 't', 'String', 'hi') PropertySet('s', 't', 12) return PropertyGet('s', 't')",
         {"\"12\""},
         {}},
    });
    EXPECT_EQ(S().GetKeyType(Symbol("n")), GetMetaClassDescription<bool>());
}

// A missing key is named by the text the script gave, or by its hash when it gave a Symbol.
TEST_F(ScriptPropertySetTest, AMissingKeyIsNamedInItsLine) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llX", static_cast<unsigned long long>(Symbol("c").GetCRC()));
    ExpectCases({
        {"PropertySet('q', 'Hat Colour', 1)", {}, {{0, "", "Key \"Hat Colour\" not found in property set"}}},
        {"PropertySet('q', 7, 1)", {}, {{0, "", "Key \"7\" not found in property set"}}},
        // The parent's keys as Symbols: "c" is among them; "q" holds none.
        {"for _, key in ipairs(PropertyKeys('p')) do if key == 'c' then PropertySet('q', key, 1) end end",
         {},
         {{0, "", "Key " + std::string(hash) + " not found in property set"}}},
    });
}

TEST_F(ScriptPropertySetTest, CreateRefusesUnknownTypesAndReplacesAnOwnKey) {
    ExpectCases({
        {"PropertyCreate('s', 'x', 'NoSuchType', 1) return PropertyExists('s', 'x')",
         {"false"},
         {Error("Type name \"NoSuchType\" is invalid.")}},
        // A key held already takes the new type: one record, one value.
        {"PropertyCreate('s', 'a', 'String', 'text') return PropertyGet('s', 'a'), PropertyNumKeys('s')",
         {"\"text\"", "3"},
         {}},
        {"PropertyCreate('nowhere', 'x', 'int', 1) return PropertyGet('nowhere', 'x')", {"nil"}, {}},
    });
}

// The keys that widen what scripts may do are the user's own file's alone: no writing function
// stores them, in any set.
TEST_F(ScriptPropertySetTest, KeysThatWidenWhatScriptsMayDoAreNeverWritten) {
    S().SetKeyValue<bool>(Symbol("Lua Allow Native Calls"), false, true);
    P().SetKeyValue<float>(Symbol("Lua Script Time Limit"), 5.0f, true);
    PropertySet::UpdateModifiedSets();
    mpConsole->Clear();
    const auto refused = [](const char* function, const char* key) {
        return Error(std::string("test:1: ") + function + ": \"" + key +
                     "\" widens what scripts may do; only the user's own preference file sets it");
    };
    ExpectCases({
        {"PropertySet('s', 'Lua Allow Native Calls', true) return PropertyGet('s', 'Lua Allow Native Calls')",
         {"false"},
         {refused("PropertySet", "Lua Allow Native Calls")}},
        {"PropertyCreate('q', 'Lua Allow Native Calls', 'bool', true) "
         "return PropertyExists('q', 'Lua Allow Native Calls')",
         {"false"},
         {refused("PropertyCreate", "Lua Allow Native Calls")}},
        {"PropertyCreate('q', 'Lua Script Time Limit', 'float', 60) return PropertyExists('q', 'Lua Script Time "
         "Limit')",
         {"false"},
         {refused("PropertyCreate", "Lua Script Time Limit")}},
        {"return PropertyMakeLocal('s', 'Lua Script Time Limit'), PropertyIsLocal('s', 'Lua Script Time Limit')",
         {"false", "false"},
         {refused("PropertyMakeLocal", "Lua Script Time Limit")}},
        {"local prefs = GetPreferences() prefs['Lua Allow Native Calls'] = true "
         "return PropertyExists(prefs, 'Lua Allow Native Calls')",
         {"false"},
         {refused("a property set table", "Lua Allow Native Calls")}},
    });
}

TEST_F(ScriptPropertySetTest, KeyCountsAndListsSeeTheParents) {
    ExpectCases({
        {"return PropertyNumKeys('s'), PropertyNumKeys('s', true), PropertyNumKeys('q')", {"3", "8", "0"}, {}},
        {"return #PropertyKeys('s'), #PropertyGetKeys('s.cfg')", {"7", "7"}, {}},
        {"return PropertyKeys('nowhere'), PropertyGetKeys('nowhere'), PropertyNumKeys('nowhere')",
         {"nil", "nil", "nil"},
         {Error("Property object is nil.")}},
        {"local t = PropertyGetGlobals('s') return #t, t[1] == PropertyGetValuePropertySet('s', 'c')",
         {"1", "true"},
         {}},
        // No value at all, not even nil.
        {"return select('#', PropertyGetGlobals('nowhere'))", {"0"}, {Error("Property object is nil.")}},
    });
}

TEST_F(ScriptPropertySetTest, WhereAKeyComesFrom) {
    const Handle<PropertySet> grand = Make("g.prop");
    grand.GetObject()->SetKeyValue<int>(Symbol("c"), 9, true);
    P().AddParent(grand, false);
    ExpectCases({
        {"return PropertyIsLocal('s', 'a'), PropertyIsLocal('s', 'c'), PropertyIsLocal('s', 'none')",
         {"true", "false", "false"},
         {}},
        {"local v = PropertyGetValuePropertySet('s', 'c') local k = PropertyGetKeyPropertySet('s', 'c') "
         "return v == PropertyGetGlobals('s')[1], k == PropertyGetGlobals('p')[1]",
         {"true", "true"},
         {}},
        {"return PropertyGetKeyPropertySet('s', 'a'), PropertyGetValuePropertySet('s', 'none')", {"nil", "nil"}, {}},
        {"return PropertyMakeLocal('s', 'd'), PropertyIsLocal('s', 'd'), PropertyMakeLocal('s', 'd'), "
         "PropertyGet('s', 'd')",
         {"true", "true", "false", "5"},
         {}},
        {"return PropertyExists('s', 'e'), PropertyExists('s', 'e', false)", {"true", "false"}, {}},
    });
    EXPECT_TRUE(S().mPropertyFlags.Test(0x100));
}

TEST_F(ScriptPropertySetTest, ParentsAreAddedTestedAndRemoved) {
    ExpectCases({
        {"PropertyAddGlobal('q', 's') return PropertyHasGlobal('q', 's'), PropertyHasGlobal('q', 'p'), "
         "PropertyHasGlobal('q', 'p', false), PropertyHasGlobal('q', 'q')",
         {"true", "true", "false", "true"},
         {}},
        {"PropertyClearGlobals('q') return PropertyHasGlobal('q', 's'), PropertyGet('q', 'a')", {"false", "nil"}, {}},
    });
    // A local copy of an inherited key goes with its parent unless mode 1 keeps it.
    S().MakeKeyLocal(Symbol("c"));
    ExpectCases({
        {"PropertyRemoveGlobal('s', 'p', 1) return PropertyExists('s', 'c'), PropertyHasGlobal('s', 'p')",
         {"true", "false"},
         {}},
        {"PropertyAddGlobal('s', 'p') PropertyRemoveGlobal('s', 'p') return PropertyExists('s', 'c'), "
         "PropertyExists('s', 'a')",
         {"false", "true"},
         {}},
    });
}

TEST_F(ScriptPropertySetTest, RemovingAndClearingKeys) {
    ExpectCases({
        {"PropertyRemove('s', 'a') return PropertyExists('s', 'a'), PropertyNumKeys('s')", {"false", "2"}, {}},
        {"PropertyClearKeys('s') return PropertyNumKeys('s'), PropertyGet('s', 'c')", {"0", "5"}, {}},
    });
}

TEST_F(ScriptPropertySetTest, ImportCopiesValuesThroughTheFilter) {
    const Handle<PropertySet> filter = Make("f.prop");
    filter.GetObject()->SetKeyValue<int>(Symbol("c"), 0, true);
    S().AddParent(filter, false);
    ExpectCases({
        {"PropertyImportKeyValues('q', 's', 'f') return PropertyGet('q', 'c'), PropertyExists('q', 'a'), "
         "PropertyHasGlobal('q', 'f', false), PropertyHasGlobal('q', 'p', false)",
         {"5", "false", "true", "false"},
         {Purgable("q.prop")}},
        {"PropertyImportLocalKeyValues('r', 's') return PropertyGet('r', 'a'), PropertyExists('r', 'c'), "
         "#PropertyGetGlobals('r')",
         {"1", "false", "0"},
         {Purgable("r.prop")}},
        {"PropertyImportKeyValues('r', 's') return PropertyGet('r', 'd'), #PropertyGetGlobals('r')", {"5", "2"}, {}},
    });
}

TEST_F(ScriptPropertySetTest, KeyCallbacksRunOncePerChangeWithTheKeyAndValue) {
    ExpectCases({
        {"calls = {} function Seen(key, value) calls[#calls + 1] = value end "
         "PropertyAddKeyCallback('s', 'a', 'Seen') PropertyAddKeyCallback('s', 'a', 'Seen') "
         "return PropertyHasKeyCallback('s', 'a', 'Seen'), PropertyHasKeyCallback('s', 'a'), "
         "PropertyHasKeyCallback('s', 'b')",
         {"true", "true", "false"},
         {Error("Callback for key \"\" could not be added.")}},
    });
    ExpectCases({{"PropertySet('s', 'a', 8)", {}, {}}});
    PropertySet::UpdateModifiedSets();
    ExpectCases({
        {"return #calls, calls[1]", {"1", "8"}, {}},
        {"PropertyRemoveKeyCallback('s', 'a', 'Seen') return PropertyHasKeyCallback('s', 'a', 'Seen'), "
         "PropertyHasKeyCallback('s', 'a')",
         {"false", "false"},
         {}},
        {"PropertyRemoveKeyCallback('s', 'a', 'Seen')", {}, {{0, "", "Failed to remove callback."}}},
    });
}

TEST_F(ScriptPropertySetTest, FunctionCallbacksAndMultiKeyCallbacks) {
    ExpectCases({
        {"keys = 0 function f(key, value) keys = keys + 1 end "
         "PropertyAddMultiKeyCallback('s', nil, f, false) PropertyAddMultiKeyCallback('s', nil, f, false) "
         "return PropertyHasKeyCallback('s', 'a', f), PropertyHasKeyCallback('s', 'c', f)",
         {"true", "false"},
         {Error("Callback for property set \"s.prop\" is invalid."),
          Error("Callback for property set \"s.prop\" is invalid."),
          Error("Callback for property set \"s.prop\" is invalid.")}},
    });
    S().SetKeyValue<int>(Symbol("a"), 2, true);
    S().SetKeyValue<float>(Symbol("b"), 2.0f, true);
    PropertySet::UpdateModifiedSets();
    ExpectCases({
        {"return keys", {"2"}, {}},
        {"PropertyRemoveMultiKeyCallback('s', 'q', f) PropertyRemoveMultiKeyCallback('s', nil, f, true) "
         "return PropertyHasKeyCallback('s', 'a'), PropertyHasKeyCallback('s', 'shared')",
         {"false", "false"},
         {{0, "", "Failed to remove callback."},
          {0, "", "Failed to remove callback."},
          {0, "", "Failed to remove callback."},
          {0, "", "Failed to remove callback."}}},
    });
}

TEST_F(ScriptPropertySetTest, ARemovedKeyIsGoneBeforeTheScriptGoesOn) {
    S().SetKeyValue<int>(Symbol("c"), 4, true);
    ExpectCases({
        {"PropertyRemove('s', 'c') return PropertyGet('s', 'c'), PropertyIsLocal('s', 'c'), PropertyNumKeys('s')",
         {"5", "false", "3"},
         {}},
    });
}

TEST_F(ScriptPropertySetTest, SaveGameMarks) {
    ExpectCases(
        {{"PropertyDontSaveInSaveGames('s') PropertySetModified('q', 'x') PropertyClearKeyCallbacks(1, 2)", {}, {}}});
    EXPECT_TRUE(S().mPropertyFlags.Test(0x200));
    EXPECT_FALSE(S().mPropertyFlags.Test(0x100));
    PropertySet* q = mSets[2].GetObject();
    EXPECT_TRUE((q->GetModifiedFlags() & PropertySet::kModifiedCallbacksPending) != 0);
    // A set kept out of save games is not marked by script changes.
    ExpectCases({{"PropertySet('s', 'a', 4) return PropertyGet('s', 'a')", {"4"}, {}}});
    EXPECT_FALSE(S().mPropertyFlags.Test(0x100));
}

} // namespace
