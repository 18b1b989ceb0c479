// Texture-handle keys of property sets (the cursor texture and other texture-valued settings):
// the set's own key first, then the parents depth first, only when asked.
#include "propertyset/PropertySet.h"
#include "render/Z4Texture.h"
#include "resources/Handle.h"
#include "testsupport/PropertySetTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const Symbol kCursor("Cursor Texture");

class TextureKeyLookupTest : public PropertySetTest {
protected:
    TextureKeyLookupTest() {
        GetMetaClassDescription<Z4Texture>();
        GetMetaClassDescription<Handle<Z4Texture>>();
    }
    static void SetTexture(PropertySet& set, const char* name) {
        set.SetKeyValue<Handle<Z4Texture>>(kCursor, Handle<Z4Texture>(String(name)), true);
    }
    // The name found by the copy form; "(none)" when it answers false. The out handle starts
    // on "kept.d3dtx" so that a false answer shows it untouched.
    static std::string Found(PropertySet& set, bool searchParents) {
        Handle<Z4Texture> out(String("kept.d3dtx"));
        const bool found = set.GetKeyValue<Handle<Z4Texture>>(kCursor, out, searchParents);
        const Handle<Z4Texture>* pointer = set.GetKeyValuePtr<Handle<Z4Texture>>(kCursor, searchParents);
        EXPECT_EQ(found, pointer != nullptr);
        if (!found) {
            EXPECT_EQ(std::string(out.GetObjectName().c_str()), "kept.d3dtx");
            return "(none)";
        }
        EXPECT_EQ(out.GetObjectInfo(), pointer->GetObjectInfo());
        return out.GetObjectName().c_str();
    }
};

TEST_F(TextureKeyLookupTest, TheSetsOwnKeyThenItsParentsDepthFirstOnlyWhenAsked) {
    const Handle<PropertySet> child = MakeSet("child.prop");
    const Handle<PropertySet> first = MakeSet("first.prop");
    const Handle<PropertySet> grand = MakeSet("grand.prop");
    const Handle<PropertySet> second = MakeSet("second.prop");
    ASSERT_TRUE(Of(first).AddParent(grand, false));
    ASSERT_TRUE(Of(child).AddParent(first, false));
    ASSERT_TRUE(Of(child).AddParent(second, false));

    const struct {
        const char* mpCase;
        const char* mpChild; // null: the key is not in the set
        const char* mpGrand;
        const char* mpSecond;
        std::string mWithParents;
        std::string mWithout;
    } kCases[] = {
        {"own key wins over a parent's", "own.d3dtx", nullptr, "second.d3dtx", "own.d3dtx", "own.d3dtx"},
        {"only in the second parent", nullptr, nullptr, "second.d3dtx", "second.d3dtx", "(none)"},
        {"the first parent's parent before the second parent", nullptr, "grand.d3dtx", "second.d3dtx", "grand.d3dtx",
         "(none)"},
        {"nowhere", nullptr, nullptr, nullptr, "(none)", "(none)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mpCase);
        for (const auto& [handle, name] :
             {std::pair{child, c.mpChild}, std::pair{grand, c.mpGrand}, std::pair{second, c.mpSecond}}) {
            Of(handle).RemoveKey(kCursor);
            PropertySet::UpdateModifiedSets();
            if (name != nullptr)
                SetTexture(Of(handle), name);
        }
        EXPECT_EQ(Found(Of(child), true), c.mWithParents);
        EXPECT_EQ(Found(Of(child), false), c.mWithout);
    }
}

TEST_F(TextureKeyLookupTest, ALocalKeyOfAnotherTypeEndsTheLookupWithoutAskingTheParents) {
    const Handle<PropertySet> child = MakeSet("child.prop");
    const Handle<PropertySet> parent = MakeSet("parent.prop");
    ASSERT_TRUE(Of(child).AddParent(parent, false));
    SetTexture(Of(parent), "parent.d3dtx");
    Of(child).SetKeyValue<String>(kCursor, String("not a texture"), true);
    EXPECT_EQ(Found(Of(child), true), "(none)");
    // A parent whose key is of another type gives nothing and the walk goes on.
    const Handle<PropertySet> other = MakeSet("other.prop");
    const Handle<PropertySet> below = MakeSet("below.prop");
    ASSERT_TRUE(Of(below).AddParent(other, false));
    ASSERT_TRUE(Of(below).AddParent(parent, false));
    Of(other).SetKeyValue<int>(kCursor, 3, true);
    EXPECT_EQ(Found(Of(below), true), "parent.d3dtx");
}

} // namespace
