// The container family: containers held by property keys, read and changed in place.
#include "ScriptFunctionFixture.h"

#include "containers/DCArray.h"
#include "containers/Map.h"
#include "propertyset/PropertySet.h"
#include "resources/ObjCacheMgr.h"

namespace {

// "box.prop" holds ints (1..5), floats (empty), names (a Map<String,int> of "Key" 1 and "other"
// 2) and sets (a DCArray of property-set handles); "owner.prop" is another cached set.
class ScriptContainerTest : public ScriptFunctionFixture {
protected:
    ScriptContainerTest() {
        mBox = mpApplication->mpObjCache->AddCachedObject<PropertySet>("box.prop", new PropertySet());
        mOwner = mpApplication->mpObjCache->AddCachedObject<PropertySet>("owner.prop", new PropertySet());
        DCArray<int> ints;
        for (int i = 1; i <= 5; ++i)
            ints.AddElement(ints.GetSize(), nullptr, &i, GetMetaClassDescription<int>());
        Box().SetKeyValue<DCArray<int>>(Symbol("ints"), ints, true);
        Box().SetKeyValue<DCArray<float>>(Symbol("floats"), DCArray<float>(), true);
        Map<String, int> names;
        names[String("Key")] = 1;
        names[String("other")] = 2;
        Box().SetKeyValue<Map<String, int>>(Symbol("names"), names, true);
        Box().SetKeyValue<DCArray<Handle<PropertySet>>>(Symbol("sets"), DCArray<Handle<PropertySet>>(), true);
        PropertySet::UpdateModifiedSets();
        Returns("ints = PropertyGet('box', 'ints') floats = PropertyGet('box', 'floats') "
                "names = PropertyGet('box', 'names') sets = PropertyGet('box', 'sets')");
        mpConsole->Clear();
    }
    ~ScriptContainerTest() override { PropertySet::UpdateModifiedSets(); }

    PropertySet& Box() { return *mBox.GetObject(); }
    DCArray<int>& Ints() { return *Box().GetKeyValuePtr<DCArray<int>>(Symbol("ints"), false); }

    Handle<PropertySet> mBox;
    Handle<PropertySet> mOwner;
};

TEST_F(ScriptContainerTest, ElementsAreReadByIndexOrKey) {
    ExpectCases({
        {"return ContainerGetNumElements(ints), ContainerGetElement(ints, 0), ContainerGetElement(ints, 4.9)",
         {"5", "1", "5"},
         {}},
        {"return ContainerGetElement(ints, ContainerGetNumElements(ints)), ContainerGetElement(ints, -1)",
         {"nil", "nil"},
         {}},
        {"return ContainerGetElement(names, 'Key'), ContainerGetElement(names, 'key'), ContainerGetElement(names, 1)",
         {"1", "nil", "2"},
         {}},
        {"return ContainerGetElementName(ints, 3), ContainerGetElementName(names, 1), "
         "ContainerGetElementName(names, 2)",
         {"\"3\"", "\"other\"", "\"\""},
         {}},
        {"return ContainerGetNumElements(nil), ContainerGetElement(nil, 0), ContainerGetElementName(nil, 0)",
         {"0", "nil", "\"\""},
         {}},
        {"return ContainerGetNumElements({})",
         {"0"},
         {Error("test:1: Parameter at index 1 is not a valid Z4 object! (no script object)")}},
    });
}

TEST_F(ScriptContainerTest, NumbersRoundToEvenForIntsAndStayForFloats) {
    ExpectCases({
        {"ContainerInsertElement(ints, 2.5) ContainerInsertElement(ints, 3.5) ContainerInsertElement(ints, -2.5) "
         "return ContainerGetElement(ints, 5), ContainerGetElement(ints, 6), ContainerGetElement(ints, 7)",
         {"2", "4", "-2"},
         {}},
        {"ContainerInsertElement(floats, 2.5) return ContainerGetElement(floats, 0)", {"2.5"}, {}},
        {"ContainerInsertElement(ints, 'seven') return ContainerGetNumElements(ints)",
         {"8"},
         {Error("test:1: Can't convert LUA object to type 'int'")}},
    });
}

TEST_F(ScriptContainerTest, SetElementChecksTheIndex) {
    ExpectCases({
        {"ContainerSetElement(ints, 5, 9)", {}, {Error("test:1: Index 5 is out of range!")}},
        {"ContainerSetElement(ints, -1, 9)", {}, {Error("test:1: Index -1 is out of range!")}},
        {"ContainerSetElement(ints, 4, 9) return ContainerGetElement(ints, 4), ContainerGetNumElements(ints)",
         {"9", "5"},
         {}},
        {"ContainerSetElement(names, 'Key', 7) ContainerSetElement(names, 'new', 3) "
         "return ContainerGetElement(names, 'Key'), ContainerGetElement(names, 'new'), ContainerGetNumElements(names)",
         {"7", "3", "3"},
         {}},
        {"ContainerInsertElement(names, 4, 'more') return ContainerGetElement(names, 'more')", {"4"}, {}},
    });
    EXPECT_EQ(Ints()[4], 9);
}

TEST_F(ScriptContainerTest, RemovingAndClearing) {
    ExpectCases({
        {"ContainerRemoveElement(ints, 0) ContainerRemoveElement(ints, 9) return ContainerGetElement(ints, 0), "
         "ContainerGetNumElements(ints)",
         {"2", "4"},
         {}},
        {"ContainerRemoveElement(names, 'Key') ContainerRemoveElement(names, 'none') "
         "return ContainerGetNumElements(names), ContainerGetElement(names, 0)",
         {"1", "2"},
         {}},
        {"ContainerClear(floats) ContainerClear(ints) return ContainerGetNumElements(ints)", {"0"}, {}},
    });
}

TEST_F(ScriptContainerTest, AnOwningSetIsMarkedChangedEvenWithoutAnElement) {
    ExpectCases({{"ContainerRemoveElement(ints, 99, 'owner')", {}, {}}});
    EXPECT_TRUE(mOwner.GetObject()->mPropertyFlags.Test(0x100));
    mOwner.GetObject()->mPropertyFlags.mFlags = 0x200;
    ExpectCases({{"ContainerSetElement(ints, 0, 1, 'owner')", {}, {}}});
    EXPECT_FALSE(mOwner.GetObject()->mPropertyFlags.Test(0x100));
}

TEST_F(ScriptContainerTest, HandlesTakeResourceObjectsOfTheirType) {
    // The owner set's object, made through a key it holds.
    mOwner.GetObject()->SetKeyValue<int>(Symbol("x"), 1, true);
    ExpectCases({
        {"ContainerInsertElement(sets, PropertyGetValuePropertySet('owner', 'x')) "
         "return ContainerGetNumElements(sets), ContainerGetElement(sets, 0) == PropertyGetValuePropertySet('owner', "
         "'x')",
         {"1", "true"},
         {}},
        {"ContainerInsertElement(sets, ints) return ContainerGetNumElements(sets)",
         {"1"},
         {Error("test:1: Expected type 'Handle<PropertySet>' but received type 'ContainerInterface'.")}},
    });
}

TEST_F(ScriptContainerTest, AReplacedValueLeavesItsTablesStandingForNothing) {
    Box().SetKeyValue<int>(Symbol("ints"), 3, true);
    ExpectCases({
        {"ContainerInsertElement(ints, 1) return ContainerGetNumElements(ints), ContainerGetElement(ints, 0)",
         {"0", "nil"},
         {}},
    });
}

} // namespace
