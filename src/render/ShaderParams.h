#pragma once

#include "core/String.h"
#include "core/Symbol.h"
#include "core/math/Color.h"
#include "core/math/Matrix4.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"

#include <cstddef>
#include <cstdint>

class Z4Texture;

// What the renderer asks of a material when it fills a draw's texture and material blocks: a
// mesh's triangle set answers nearly everything from its stored members, a mesh render object a
// few things of its own. Whatever a class does not answer gives the neutral result below: no
// textures, black specular and ambient colours, white toon colours, shadows received at full
// intensity. Main thread only.
class ShaderParams {
public:
    ShaderParams() = default;
    ShaderParams(const ShaderParams&) = default;
    ShaderParams& operator=(const ShaderParams&) = default;
    virtual ~ShaderParams() = default;

    // Made objects come from the engine heap.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;

    virtual float GetBumpHeight() const { return 0.0f; }
    virtual Z4Texture* GetBumpMap() const { return nullptr; }
    virtual Z4Texture* GetLightMap() const { return nullptr; }
    virtual Z4Texture* GetOutlineDiscontinuityMap() const { return nullptr; }
    virtual float GetEccentricity() const { return 0.0f; }
    virtual Color GetSpecularColor() const { return kBlack; }
    virtual Color GetAmbientColor() const { return kBlack; }
    virtual bool IsSelfIlluminated() const { return false; }
    // Whether GetLightMap, as the object answers it, gives a texture.
    virtual bool HasLightMap() const;
    // True for a render object's own values (its texture instances), false for a triangle set's.
    virtual bool IsInstanceParams() const { return false; }
    // A RenderDevice::kBlend* mode.
    virtual std::int32_t GetAlphaMode() const { return 0; }
    virtual Z4Texture* GetEnvMap() const { return nullptr; }
    virtual Z4Texture* GetSpecularColorMap() const { return nullptr; }
    virtual Z4Texture* GetAmbientMap() const { return nullptr; }
    virtual Z4Texture* GetDiffuseMap() const { return nullptr; }
    virtual float GetReflectivity() const { return 0.0f; }
    // Three values no class answers otherwise yet.
    virtual Vector3 GetScale() const { return Vector3(1.0f, 1.0f, 1.0f); }
    virtual Vector3 GetOffset() const { return Vector3(0.0f, 0.0f, 0.0f); }
    virtual Color GetTintColor() const { return kWhite; }
    virtual const Matrix4* GetProjectionMatrix() const { return nullptr; }
    virtual const Matrix4* GetViewMatrix() const { return nullptr; }
    virtual const Matrix4* GetWorldMatrix() const { return nullptr; }
    virtual bool UsesToonSphericalNormals() const { return false; }
    virtual String GetToonSphericalNormalBoneName() const { return String::EmptyString(); }
    virtual Vector3 GetToonSphericalNormalCenter() const { return Vector3(0.0f, 0.0f, 0.0f); }
    virtual Vector3 GetBoundsCenter() const { return Vector3(0.0f, 0.0f, 0.0f); }
    virtual float GetBoundsRadius() const { return 0.0f; }
    // The empty Symbol, which lives as long as the process.
    virtual const Symbol* GetLightingGroup() const;
    virtual float GetReceiveShadowIntensity() const { return 1.0f; }
    virtual bool GetReceiveShadows() const { return true; }
    virtual Z4Texture* GetToonLightQuantizedMap() const { return nullptr; }
    virtual Color GetToonOutlineColor() const { return kWhite; }
    virtual Color GetToonMaterialColor() const { return kWhite; }
    virtual float GetToonOutlineHalfSize() const { return 1.0f; }
    virtual Vector2 GetToonOffset() const { return Vector2(0.0f, 0.0f); }
    virtual float GetToonMaxZConstOutlineSize() const { return 0.0f; }
    virtual float GetToonMinZConstOutlineSize() const { return 0.0f; }
    virtual bool IsToonRendering() const { return false; }
    virtual bool NeedsSWSkinning() const { return false; }
    virtual bool NeedsComputeOutline() const { return false; }
    virtual bool NeedsRenderOutline() const { return false; }
    virtual float GetGlowIntensity() const { return 0.0f; }
    virtual bool IsBumpAsNormalMap() const { return false; }
    virtual float GetSpecularOnAlpha() const { return 0.0f; }

private:
    static constexpr Color kBlack{0.0f, 0.0f, 0.0f, 1.0f};
    static constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
};
