#include "mesh/MeshKeyCallbacks.h"

#include "testsupport/PropertySetTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Stands in for the mesh render object: records which handler got which map.
class RecordingMesh {
public:
    struct Call {
        std::string mHandler;
        const void* mpMap;
        bool operator==(const Call&) const = default;
    };

    void SetTextureOverrides(Map<String, String>& map) {
        mCalls.push_back({"texture", &map});
        mTextures = map;
    }
    void SetLightMapOverrides(Map<String, String>& map) {
        mCalls.push_back({"lightmap", &map});
        mLightMaps = map;
    }
    void SetLightingGroups(Map<Symbol, Symbol>& map) {
        mCalls.push_back({"groups", &map});
        mGroups = map;
    }

    std::vector<Call> mCalls;
    Map<String, String> mTextures;
    Map<String, String> mLightMaps;
    Map<Symbol, Symbol> mGroups;
};

class MeshKeyCallbacksTest : public PropertySetTest {
protected:
    MeshKeyCallbacksTest() {
        mParent = MakeSet("module_renderable.prop");
        mRuntime = MakeSet("\"Box:room\" Runtime Properties");
        Of(mRuntime).AddParent(mParent, false);
        mbAdded = AddMeshMapKeyCallbacks(Of(mRuntime), &mMesh);
    }
    ~MeshKeyCallbacksTest() override { Of(mRuntime).RemoveCallbacksForOwner(&mMesh); }

    Handle<PropertySet> mParent;
    Handle<PropertySet> mRuntime;
    RecordingMesh mMesh;
    bool mbAdded = false;
};

TEST_F(MeshKeyCallbacksTest, AStoredMapReachesTheMeshByReferenceOnlyWhenTheKeyIsOverwritten) {
    ASSERT_TRUE(mbAdded);
    const Symbol key(kRenderLightMapOverridesKey);
    Map<String, String> inherited;
    inherited[String("wall")] = String("wall_lm_day");
    Of(mParent).SetKeyValue(key, inherited, true);
    PropertySet::UpdateModifiedSets();
    mMesh.mCalls.clear();

    Map<String, String> night;
    night[String("wall")] = String("wall_lm_night");
    // Only the parent holds the key: without overwrite nothing changes.
    Of(mRuntime).SetKeyValue(key, night, false);
    PropertySet::UpdateModifiedSets();
    EXPECT_FALSE(Of(mRuntime).ExistKey(key, false));
    EXPECT_TRUE(mMesh.mCalls.empty());

    Of(mRuntime).SetKeyValue(key, night, true);
    night[String("floor")] = String("floor_lm"); // the set holds a copy
    PropertySet::UpdateModifiedSets();
    Map<String, String>* stored = Of(mRuntime).GetKeyValuePtr<Map<String, String>>(key, false);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->size(), 1u);
    EXPECT_EQ(mMesh.mCalls, (std::vector<RecordingMesh::Call>{{"lightmap", stored}}));
    EXPECT_EQ(mMesh.mLightMaps[String("wall")], String("wall_lm_night"));
    // The parent's map is untouched.
    EXPECT_EQ((*Of(mParent).GetKeyValuePtr<Map<String, String>>(key, false))[String("wall")], String("wall_lm_day"));
}

TEST_F(MeshKeyCallbacksTest, EachKeyReachesItsOwnHandler) {
    ASSERT_TRUE(mbAdded);
    Map<String, String> textures;
    textures[String("shirt")] = String("shirt_red");
    Map<Symbol, Symbol> groups;
    groups[Symbol("body")] = Symbol("key light");
    Of(mRuntime).SetKeyValue(Symbol(kRenderTextureOverridesKey), textures, true);
    Of(mRuntime).SetKeyValue(Symbol(kRenderLightingGroupsKey), groups, true);
    PropertySet::UpdateModifiedSets();
    ASSERT_EQ(mMesh.mCalls.size(), 2u);
    std::vector<std::string> handlers;
    for (const RecordingMesh::Call& call : mMesh.mCalls)
        handlers.push_back(call.mHandler);
    std::sort(handlers.begin(), handlers.end());
    EXPECT_EQ(handlers, (std::vector<std::string>{"groups", "texture"}));
    EXPECT_EQ(mMesh.mTextures[String("shirt")], String("shirt_red"));
    EXPECT_EQ(mMesh.mGroups[Symbol("body")], Symbol("key light"));
    EXPECT_TRUE(mMesh.mLightMaps.empty());
}

TEST_F(MeshKeyCallbacksTest, ACallbackWithoutMeshCallsNothingAndCallbacksCompareByHandlerAndMesh) {
    MeshTextureMapCallback<RecordingMesh> texture(&mMesh, &RecordingMesh::SetTextureOverrides);
    MeshTextureMapCallback<RecordingMesh> sameTexture(&mMesh, &RecordingMesh::SetTextureOverrides);
    MeshTextureMapCallback<RecordingMesh> lightMap(&mMesh, &RecordingMesh::SetLightMapOverrides);
    RecordingMesh other;
    MeshTextureMapCallback<RecordingMesh> otherMesh(&other, &RecordingMesh::SetTextureOverrides);
    MeshSymbolMapCallback<RecordingMesh> groups(&mMesh, &RecordingMesh::SetLightingGroups);
    EXPECT_TRUE(texture.Equals(sameTexture));
    EXPECT_FALSE(texture.Equals(lightMap));
    EXPECT_FALSE(texture.Equals(otherMesh));
    EXPECT_FALSE(texture.Equals(groups));
    EXPECT_EQ(texture.GetObject(), &mMesh);
    EXPECT_EQ(texture.GetArgumentDescription(), (GetMetaClassDescription<Map<String, String>>()));
    EXPECT_EQ(groups.GetArgumentDescription(), (GetMetaClassDescription<Map<Symbol, Symbol>>()));

    Map<String, String> map;
    map[String("a")] = String("b");
    texture.Call1(&map, GetMetaClassDescription<Map<String, String>>());
    EXPECT_EQ(mMesh.mCalls, (std::vector<RecordingMesh::Call>{{"texture", &map}}));
    texture.SetObject(nullptr);
    texture.Call1(&map, GetMetaClassDescription<Map<String, String>>());
    EXPECT_EQ(mMesh.mCalls.size(), 1u);
}

} // namespace
