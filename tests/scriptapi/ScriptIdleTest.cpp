// The idle family: slot defaults found among the main preferences (and their parents) and
// changed in place.
#include "ScriptFunctionFixture.h"

#include "animation/AnimationHooks.h"
#include "animation/IdleSlotDefaults.h"
#include "propertyset/PropertySet.h"
#include "resources/ObjCacheMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ScriptIdleTest : public ScriptFunctionFixture {
protected:
    ScriptIdleTest() {
        RegisterAnimationTypes();
        Prefs().SetKeyValue(Symbol("Walk Slot"), IdleSlotDefaults(), true);
    }

    static Handle<PropertySet> MakeSet(const char* name) {
        return ObjCacheMgr::Get()->AddCachedObject<PropertySet>(String(name), new PropertySet());
    }
    static IdleSlotDefaults Named(int priority) {
        IdleSlotDefaults defaults;
        defaults.mBasePriority = priority;
        return defaults;
    }
    IdleSlotDefaults* Walk() { return Prefs().GetKeyValuePtr<IdleSlotDefaults>(Symbol("Walk Slot"), false); }
    static ConsoleLine NotFound(const std::string& name) {
        return {0, "", "Unable to find idle slot defaults with name \"" + name + "\""};
    }
};

TEST_F(ScriptIdleTest, TheBasePriorityIsRoundedHalfToEven) {
    const struct {
        const char* mValue;
        int mStored;
    } cases[] = {{"6.5", 6}, {"7.6", 8}, {"7.5", 8}, {"2.4", 2}, {"-2.5", -2}, {"'3'", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mValue);
        ExpectCases(
            {{std::string("IdleSetSlotDefaultsBasePriority(IdleGetSlotDefaults('Walk Slot'), ") + c.mValue + ")",
              {},
              {}}});
        EXPECT_EQ(Walk()->mBasePriority, c.mStored);
    }
}

TEST_F(ScriptIdleTest, TheObjectStandsForTheStoredValue) {
    ExpectCases({
        {"local a, b = IdleGetSlotDefaults('walk slot'), IdleGetSlotDefaults('Walk Slot') "
         "return rawequal(a, b)",
         {"true"},
         {}},
        {"IdleSetSlotDefaultsFriendlyName(IdleGetSlotDefaults('Walk Slot'), 'Strolling')", {}, {}},
        {"local d = IdleGetSlotDefaults('Walk Slot') IdleSetSlotDefaultsTransitionStyle(d, 'OUT', 'Linear') "
         "IdleSetSlotDefaultsTransitionStyle(d, 'in', 'immediate') IdleSetSlotDefaultsTransitionTime(d, 'transition', "
         "2)",
         {},
         {}},
    });
    EXPECT_EQ(Walk()->mSlotFriendlyName, Symbol("strolling"));
    EXPECT_EQ(Walk()->mTransitionOutDefault.mTransitionStyle, 3);
    EXPECT_EQ(Walk()->mTransitionInDefault.mTransitionStyle, 2);
    EXPECT_EQ(Walk()->mTransitionDefault.mTransitionTime, 2.0f);
    const IdleSlotDefaults before = *Walk();
    ExpectCases({
        // Unknown transitions and styles change nothing.
        {"local d = IdleGetSlotDefaults('Walk Slot') IdleSetSlotDefaultsTransitionTime(d, 'middle', 9) "
         "IdleSetSlotDefaultsTransitionStyle(d, 'out', 'bouncy') IdleSetSlotDefaultsTransitionStyle(d, 'x', 'ease')",
         {},
         {}},
        {"IdleSetSlotDefaultsBasePriority(nil, 1) IdleSetSlotDefaultsBasePriority(GetPreferences(), 1)", {}, {}},
        {"IdleSetSlotDefaultsBasePriority({}, 1)",
         {},
         {Error("test:1: Parameter at index 1 is not a valid Z4 object! (no script object)")}},
    });
    EXPECT_EQ(Walk()->mTransitionDefault.mTransitionTime, before.mTransitionDefault.mTransitionTime);
    EXPECT_EQ(Walk()->mTransitionOutDefault.mTransitionStyle, 3);
    EXPECT_EQ(Walk()->mBasePriority, before.mBasePriority);
}

TEST_F(ScriptIdleTest, TheSearchGoesThroughTheParentsDepthFirst) {
    Handle<PropertySet> first = MakeSet("first.prop");
    Handle<PropertySet> grand = MakeSet("grand.prop");
    Handle<PropertySet> second = MakeSet("second.prop");
    first.GetObject()->AddParent(grand, false);
    Prefs().AddParent(first, false);
    Prefs().AddParent(second, false);
    grand.GetObject()->SetKeyValue(Symbol("Deep"), Named(1), true);
    second.GetObject()->SetKeyValue(Symbol("Deep"), Named(2), true);
    second.GetObject()->SetKeyValue(Symbol("Late"), Named(3), true);
    first.GetObject()->SetKeyValue(Symbol("Late"), 5, true);
    // The main preferences hold "Hidden" with another type: the parents are not asked.
    Prefs().SetKeyValue(Symbol("Hidden"), 7, true);
    second.GetObject()->SetKeyValue(Symbol("Hidden"), Named(4), true);
    ExpectCases({
        {"local d = IdleGetSlotDefaults('Deep') IdleSetSlotDefaultsBasePriority(d, 11)", {}, {}},
        {"local d = IdleGetSlotDefaults('Late') IdleSetSlotDefaultsBasePriority(d, 12)", {}, {}},
        {"return IdleGetSlotDefaults('Hidden')", {"nil"}, {NotFound("Hidden")}},
        {"return IdleGetSlotDefaults('nope')", {"nil"}, {NotFound("nope")}},
        {"return IdleGetSlotDefaults()", {"nil"}, {NotFound("")}},
    });
    EXPECT_EQ(grand.GetObject()->GetKeyValuePtr<IdleSlotDefaults>(Symbol("Deep"), false)->mBasePriority, 11);
    EXPECT_EQ(second.GetObject()->GetKeyValuePtr<IdleSlotDefaults>(Symbol("Deep"), false)->mBasePriority, 2);
    EXPECT_EQ(second.GetObject()->GetKeyValuePtr<IdleSlotDefaults>(Symbol("Late"), false)->mBasePriority, 12);
    Prefs().ClearParents();
}

} // namespace
