// The texture and photo family and the mesh family called from scripts: texture switches,
// pixels and pixel-exact overlaps; vertex counts, blend modes and diffuse textures of meshes.
#include "ScriptMeshFixture.h"
#include "render/RenderStateLayout.h"
#include "script/LUAFunctionEntry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class ScriptTextureMeshTest : public ScriptMeshTest {
protected:
    ScriptTextureMeshTest() {
        // 2 x 2: red, green / blue, half-transparent white.
        mCorners = CacheTexture("corners.d3dtx", 2, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80FFFFFFu});
        mOpaque = CacheTexture("opaque.d3dtx", 4, 4, std::vector<std::uint32_t>(16, 0xFF102030u));
        // Opaque in its left half only.
        std::vector<std::uint32_t> half(16, 0u);
        for (int row = 0; row < 4; ++row)
            half[row * 4] = half[row * 4 + 1] = 0xFFFFFFFFu;
        mHalf = CacheTexture("half.d3dtx", 4, 4, half);
        mPlain = CacheTexture("plain.d3dtx");
        mMesh = CacheMesh("crate.d3dmesh", {"opaque.d3dtx", "corners.d3dtx"});
        CacheMesh("bare.d3dmesh", {});
        CacheMesh("lost.d3dmesh", {"missing.d3dtx"});
        EXPECT_EQ(Run("function C(c) return string.format('%.3f,%.3f,%.3f,%.3f', c.r, c.g, c.b, c.a) end"), "");
        mpConsole->Clear();
    }

    Handle<Z4Texture> mCorners;
    Handle<Z4Texture> mOpaque;
    Handle<Z4Texture> mHalf;
    Handle<Z4Texture> mPlain;
    Handle<D3DMesh> mMesh;
};

TEST_F(ScriptTextureMeshTest, PixelsAreReadByFractionsTruncatedTowardZero) {
    ExpectCases({
        {"return C(TextureGetPixel('corners', 0, 0)), C(TextureGetPixel('corners.d3dtx', 0.99, 0))",
         {"\"1.000,0.000,0.000,1.000\"", "\"0.000,1.000,0.000,1.000\""},
         {}},
        {"return C(TextureGetPixel('corners', 0, 0.5)), C(TextureGetPixel('corners', 0.5, 0.5))",
         {"\"0.000,0.000,1.000,1.000\"", "\"1.000,1.000,1.000,0.502\""},
         {}},
        // Just below zero truncates to the first column; the far edge is outside.
        {"return C(TextureGetPixel('corners', -0.001, 0)), C(TextureGetPixel('corners', 1, 1))",
         {"\"1.000,0.000,0.000,1.000\"", "\"0.000,0.000,0.000,0.000\""},
         {}},
        {"return C(TextureGetPixel('corners', -1, 0)), C(TextureGetPixel('plain', 0, 0))",
         {"\"0.000,0.000,0.000,0.000\"", "\"0.000,0.000,0.000,0.000\""},
         {}},
        // A texture that cannot be had answers opaque black.
        {"return C(TextureGetPixel('missing', 0, 0)), C(TextureGetPixel())",
         {"\"0.000,0.000,0.000,1.000\"", "\"0.000,0.000,0.000,1.000\""},
         {}},
    });
}

TEST_F(ScriptTextureMeshTest, CollisionsCountOpaqueOverlapsAndRefuseDegenerateRectangles) {
    const std::string one = "{x=1, y=1}";
    const std::string zero = "{x=0, y=0}";
    const auto call = [](const std::string& a, const std::string& posA, const std::string& sizeA, const std::string& b,
                         const std::string& posB, const std::string& sizeB) {
        return "return TextureTestCollision('" + a + "', " + posA + ", " + sizeA + ", '" + b + "', " + posB + ", " +
               sizeB + ")";
    };
    ExpectCases({
        {call("opaque", zero, one, "opaque", zero, one), {"16"}, {}},
        {call("opaque", zero, "{x=4, y=4}", "opaque", zero, "{x=4, y=4}"), {"16"}, {}},
        // Only touching along an edge, or apart.
        {call("opaque", zero, one, "opaque", "{x=1, y=0}", one), {"0"}, {}},
        {call("opaque", zero, one, "opaque", "{x=0, y=1}", one), {"0"}, {}},
        {call("opaque", zero, one, "opaque", "{x=3, y=3}", one), {"0"}, {}},
        // Half the area overlaps: two of four columns.
        {call("opaque", zero, one, "opaque", "{x=0.5, y=0}", one), {"8"}, {}},
        // Against the texture opaque in its left half only.
        {call("opaque", zero, one, "half", zero, one), {"8"}, {}},
        {call("half", "{x=-0.5, y=0}", one, "opaque", zero, one), {"0"}, {}},
        // A size of zero or below, a texture without pixels or one that cannot be had.
        {call("opaque", zero, zero, "opaque", zero, one), {"0"}, {}},
        {call("opaque", zero, one, "opaque", zero, "{x=-1, y=1}"), {"0"}, {}},
        {call("opaque", zero, "{x=1, y=-2}", "opaque", zero, one), {"0"}, {}},
        {call("plain", zero, one, "opaque", zero, one), {"0"}, {}},
        {call("missing", zero, one, "opaque", zero, one), {"0"}, {}},
        {call("opaque", zero, one, "missing", zero, one), {"0"}, {}},
    });
}

TEST_F(ScriptTextureMeshTest, MipMappingAndFilteringSwitchesAreStoredOnLoadableTextures) {
    mCorners.GetObject()->mbIsMipMapped = false;
    ExpectCases({
        {"TextureSetMipMapping('corners', true) return TextureGetMipMapping('corners')", {"true"}, {}},
        {"TextureSetMipMapping('corners') return TextureGetMipMapping('corners')", {"false"}, {}},
        {"TextureSetMipMapping('missing', true) return TextureGetMipMapping('missing'), TextureGetMipMapping()",
         {"nil", "nil"},
         {}},
        {"TextureSetFiltering('corners', false) TextureSetFiltering('missing', true)", {}, {}},
    });
    EXPECT_EQ(mCorners.GetObject()->mSamplerState.GetValue(eSamplerStateFiltered), 0u);
    Returns("TextureSetFiltering('corners', 1)");
    EXPECT_EQ(mCorners.GetObject()->mSamplerState.GetValue(eSamplerStateFiltered), 1u);
}

TEST_F(ScriptTextureMeshTest, PhotoFunctionsAnswerAsIfNoPhotoWasTaken) {
    ExpectCases({
        {"return Photo_IsSlotUsed(1), Photo_IsPhotoReady('x', 2)", {"false", "false"}, {}},
        {"return Photo_CapturePhoto(1, 2)", {}, {}},
        {"return select('#', Photo_SavePhotos('a')), select('#', Photo_LoadPhotos('a'))", {"0", "0"}, {}},
        {"return Photo_GetPhotoTexture(3)", {"nil"}, {}},
    });
}

TEST_F(ScriptTextureMeshTest, VertexCountComesBackAfterTheArguments) {
    ExpectCases({
        {"return MeshGetVertCount('crate')", {"\"crate\"", "24"}, {}},
        {"return MeshGetVertCount('crate.d3dmesh', 7)", {"\"crate.d3dmesh\"", "7", "24"}, {}},
        {"return MeshGetVertCount('missing')", {"\"missing\"", "0"}, {}},
        {"return MeshGetVertCount()", {"0"}, {}},
    });
}

TEST_F(ScriptTextureMeshTest, AlphaModesAreSetOnEverySetAndReadByCheckedIndex) {
    ExpectCases({
        {"MeshSetAlphaMode('crate', 2.9) return MeshGetAlphaMode('crate', 0), MeshGetAlphaMode('crate', 1.7)",
         {"2", "2"},
         {}},
        // Any other argument count sets the normal blend.
        {"MeshSetAlphaMode('crate', 5, 5) return MeshGetAlphaMode('crate', 1)", {"0"}, {}},
        {"MeshSetAlphaMode('crate', 6) MeshSetAlphaMode('crate') return MeshGetAlphaMode('crate', 0)", {"0"}, {}},
        {"MeshSetAlphaMode('crate', 9) return MeshGetAlphaMode('crate', 0), MeshGetAlphaMode('crate')", {"9", "9"}, {}},
        // Outside the sets, no sets, or no mesh: nil.
        {"return MeshGetAlphaMode('crate', 2), MeshGetAlphaMode('crate', -1), MeshGetAlphaMode('bare', 0), "
         "MeshGetAlphaMode('missing', 0)",
         {"nil", "nil", "nil", "nil"},
         {}},
        {"MeshSetAlphaMode('missing', 3) MeshSetAlphaMode('bare', 3)", {}, {}},
    });
}

TEST_F(ScriptTextureMeshTest, DiffuseTexturesAreReplacedOnEverySetAndReturnedAsObjects) {
    ExpectCases({
        {"local t = MeshGetDiffuseTexture('crate') return type(t), t == MeshGetDiffuseTexture('crate.d3dmesh'), "
         "ResourceGetName(t)",
         {"\"table\"", "true", "\"opaque.d3dtx\""},
         {}},
        {"return MeshGetDiffuseTexture('bare'), MeshGetDiffuseTexture('lost'), MeshGetDiffuseTexture('missing')",
         {"nil", "nil", "nil"},
         {}},
        {"MeshSetDiffuseTexture('crate', 'missing') return ResourceGetName(MeshGetDiffuseTexture('crate'))",
         {"\"opaque.d3dtx\""},
         {}},
        {"MeshSetDiffuseTexture('crate', MeshGetDiffuseTexture('crate')) MeshSetDiffuseTexture('crate', 'half') "
         "return TextureGetPixel(MeshGetDiffuseTexture('crate'), 0.9, 0).a",
         {"0"},
         {}},
    });
    for (const D3DMesh::TriangleSet& set : mMesh.GetObject()->mTriangleSets)
        EXPECT_EQ(set.mhDiffuseMap.GetObjectName(), String("half.d3dtx"));
}

TEST_F(ScriptTextureMeshTest, EveryFunctionOfTheFourFamiliesIsListedInOrderAndAGlobalOfANewState) {
    struct FamilyCase {
        ScriptFunctionFamily mFamily;
        std::vector<std::string> mNames;
    };
    const std::vector<FamilyCase> families{
        {ScriptFunctionFamily::eShaderAndLight,
         {"LightAddGroup",
          "LightRemoveGroup",
          "ShaderSetLightGroup",
          "ShaderSetMoveU",
          "ShaderSetMoveV",
          "ShaderSetScaleU",
          "ShaderSetScaleV",
          "ShaderSetRotate",
          "ShaderSetRenderScale",
          "ShaderHideTexture",
          "ShaderSwapTexture",
          "ShaderOverrideTexture",
          "ShaderOverrideLightMapTexture",
          "ShaderOverrideLightMapTextures",
          "ShaderOverrideLightMapTexturesInScene",
          "ShaderSetAlphaBuffer",
          "ShaderGetAverageAlphaBuffer",
          "ShaderAdjustAlphaBuffer",
          "ShaderSetToonOutlineColor",
          "ShaderOverrideAllToonOutlineColors",
          "ShaderRestoreAllToonOutlineColorsFromTable",
          "ShaderOverrideAllTextures",
          "ShaderRestoreAllTexturesFromTable"}},
        {ScriptFunctionFamily::eText, {"TextRenderEmptyChars",
                                       "TextGet",
                                       "TextSet",
                                       "TextEnableBackground",
                                       "TextGetBackgroundColor",
                                       "TextSetBackgroundColor",
                                       "TextSetColor",
                                       "TextSetFont",
                                       "TextSetKerning",
                                       "TextGetMinWidth",
                                       "TextSetMinWidth",
                                       "TextSetScale",
                                       "TextSetWidth",
                                       "TextGetNumPages",
                                       "TextGetCurPage",
                                       "TextSetCurPage",
                                       "TextAdvancePage",
                                       "TextGetHeight",
                                       "TextGetWidth",
                                       "TextCreatePlaybackController",
                                       "TextGetLines",
                                       "TextGetNumLines",
                                       "TextGetLineHeight"}},
        {ScriptFunctionFamily::ePhotoAndTexture,
         {"TextureGetMipMapping", "TextureSetMipMapping", "TextureSetFiltering", "TextureGetPixel",
          "TextureTestCollision", "Photo_IsSlotUsed", "Photo_CapturePhoto", "Photo_IsPhotoReady", "Photo_SavePhotos",
          "Photo_LoadPhotos", "Photo_GetPhotoTexture"}},
        {ScriptFunctionFamily::eMesh,
         {"MeshGetVertCount", "MeshGetAlphaMode", "MeshSetAlphaMode", "MeshSetDiffuseTexture",
          "MeshGetDiffuseTexture"}},
    };
    ScriptManager::Shutdown();
    Init();
    for (const FamilyCase& family : families) {
        // A list holds its entries in the reverse order of their construction.
        std::vector<std::string> listed;
        for (const LUAFunctionEntry* entry = *LUAFunctionEntry::GetListHead(family.mFamily); entry != nullptr;
             entry = entry->mpNext)
            listed.insert(listed.begin(), entry->mpName);
        EXPECT_EQ(listed, family.mNames);
        for (const std::string& name : family.mNames)
            EXPECT_EQ(Returns("return type(" + name + ")"), std::vector<std::string>{"\"function\""}) << name;
    }
}

} // namespace
