#pragma once

#include "glrender/GlAfterEffects.h"
#include "glrender/GlContext.h"
#include "glrender/GlPrograms.h"
#include "platform/HeadlessRenderBackend.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class SdlWindowSystem;

// The render backend that draws with OpenGL 3.3 core. It keeps the headless backend's records
// (textures, states, counters, its memory back buffer) and also rasterises on the GPU: clears,
// screen quads, mesh draws (SetMeshDraw, then DrawPrimitive per indexed run) with their depth,
// cull, blend, alpha-test and colour-mask states, textures of every format the texture loader
// yields with their mip levels, buffers, and render targets. The picture lives in a framebuffer
// of its own (rows bottom first, as OpenGL keeps them); ReadBackBuffer and GetFrontBufferData
// read it back top row first; with a window a present also shows it there.
//
// Every call, its construction and its destruction belong to the main thread, where the
// context is current (the GL context is bound to the thread that made it).
class GlRenderBackend final : public HeadlessRenderBackend {
public:
    // Off-screen, on EGL's surfaceless platform; null, with the reason, when GL cannot be had.
    static std::unique_ptr<GlRenderBackend> CreateOffscreen(std::string* error);
    // On the window system's windows: the context is made with the device, on its window. When
    // that fails the device works as the headless one and says so in one debug line.
    explicit GlRenderBackend(SdlWindowSystem& windows);
    // Whether windows of the open window system can hold a 3.3 core context: tried on a hidden
    // window of its own; false with the reason.
    static bool CanDrawInWindows(std::string* error);
    ~GlRenderBackend() override;

    // Whether the device draws with GL (a context exists).
    bool IsDrawing() const { return Gl(); }
    // Effect names that drew with the flat fallback, each logged once.
    const std::set<std::string>& GetFallbackEffects() const { return mFallbackEffects; }
    int GetCompiledProgramCount() const { return mPrograms.GetCompiledCount(); }
    // Blocks until the GPU finished every command (the benches separate the submit cost).
    void Finish();

    RenderResult CreateDevice(const RenderPresentParams& params) override;
    RenderResult ResetDevice(const RenderPresentParams& params) override;
    void ReleaseDevice() override;
    RenderResult Present() override;
    void Clear(std::uint32_t flags, std::uint32_t color, float z, std::uint32_t stencil) override;
    void SetViewport(const RenderBackendViewport& viewport) override;
    RenderTextureId CreateTexture(std::int32_t width, std::int32_t height, int levels, std::int32_t format,
                                  RenderPool pool) override;
    // A GL_TEXTURE_CUBE_MAP over the faces (the record keeps them as the base class lays them).
    RenderTextureId CreateCubeTexture(std::int32_t side, const std::uint32_t* faces) override;
    void UnlockTexture(RenderTextureId texture, int level) override;
    void ReleaseTexture(RenderTextureId texture) override;
    bool SetRenderTarget(RenderTextureId texture) override;
    void DrawPrimitive(int primitiveType, std::uint32_t startVertex, std::uint32_t primitiveCount) override;
    void DrawTexturedRect(RenderTextureId texture, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height, std::uint32_t tint) override;
    RenderBufferId CreateBuffer(const void* data, std::uint32_t bytes) override;
    bool UpdateBuffer(RenderBufferId buffer, const void* data, std::uint32_t bytes) override;
    void ReleaseBuffer(RenderBufferId buffer) override;
    void SetMeshDraw(const RenderMeshDraw* draw) override { mpMeshDraw = draw; }
    void GradeColors(const RenderColorGrade& grade, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height) override;
    // The after effects' passes (glrender/GlAfterEffects.h).
    int GetScreenEffectPassCount(std::int32_t type) override;
    void DrawScreenEffect(const RenderScreenEffect& effect) override;
    bool GetFrontBufferData(std::vector<std::uint32_t>* pixels, std::int32_t* width, std::int32_t* height) override;
    bool ReadBackBuffer(std::vector<std::uint32_t>* pixels, std::int32_t* width, std::int32_t* height) override;

private:
    struct GlTexture {
        unsigned mName = 0;
        unsigned mFramebuffer = 0; // made when first a render target
        unsigned mDepth = 0;
        bool mbCube = false; // a cube map: its record holds the six faces top to bottom
    };
    struct Target {
        unsigned mFramebuffer = 0;
        std::int32_t mWidth = 0;
        std::int32_t mHeight = 0;
    };

    GlRenderBackend() = default;
    // Whether GL calls may be made: a context whose window is still there.
    bool Gl() const { return mpContext != nullptr && mpContext->IsAlive(); }
    bool OpenContext(const RenderPresentParams& params);
    // The window maps the pointer through the picture it shows (the back buffer).
    void TellWindowThePictureSize(std::uint32_t window);
    bool StartGl();
    void StopGl();
    bool MakeBackBuffer(std::int32_t width, std::int32_t height);
    void DropBackBuffer();
    Target CurrentTarget() const;
    void BindTarget();
    void ApplyViewport();
    void ApplyStates(bool screenQuad);
    static constexpr int kQuadStripFloats = 20;
    void BindQuadStrip(const float (&vertices)[kQuadStripFloats]);
    void SetAlphaTest(const GlProgram::Locations& at);
    void BindStage(int stage, RenderTextureId texture);
    void UploadLevel(RenderTextureId texture, int level);
    // An indexed run of a mesh draw, in its steps: the run checked, the shadow maps still here,
    // the program chosen by what the draw has, the states, uniforms, textures and streams bound.
    struct MeshRun {
        unsigned mMode = 0; // GL's primitive
        std::uint64_t mIndexCount = 0;
        std::uint32_t mStartIndex = 0;
        std::uint32_t mIndexSize = 2;
        unsigned mIndexBuffer = 0;
    };
    struct DrawShadowMaps {
        RenderTextureId mMaps[RenderMeshDraw::kMaxShadowMaps] = {};
        const float* mpMatrices[RenderMeshDraw::kMaxShadowMaps] = {};
        int mLightOf[RenderMeshDraw::kMaxShadowMaps] = {}; // the draw's shadow light of each
        int mCount = 0;
    };
    void DrawMeshRun(const RenderMeshDraw& draw, int primitiveType, std::uint32_t startIndex,
                     std::uint32_t primitiveCount);
    bool PrepareRun(const RenderMeshDraw& draw, int primitiveType, std::uint32_t startIndex,
                    std::uint32_t primitiveCount, MeshRun* run);
    DrawShadowMaps GatherShadowMaps(const RenderMeshDraw& draw) const;
    GlProgram::DrawTraits DescribeTraits(const RenderMeshDraw& draw, int shadowMapCount);
    const GlProgram::Program* ChooseMeshProgram(const RenderMeshDraw& draw, const GlProgram::DrawTraits& traits,
                                                std::uint32_t* features);
    void ApplyMeshStates(const RenderMeshDraw& draw, std::uint32_t features);
    void SetMeshUniforms(const GlProgram::Locations& at, const RenderMeshDraw& draw, std::uint32_t features);
    void BindMeshMaps(std::uint32_t features);
    void BindShadowMaps(const GlProgram::Locations& at, const RenderMeshDraw& draw, const DrawShadowMaps& maps);
    void BindMeshStreams(const RenderMeshDraw& draw);
    bool ReadTarget(std::vector<std::uint32_t>* pixels, std::int32_t* width, std::int32_t* height);

    SdlWindowSystem* mpWindows = nullptr;
    std::unique_ptr<GlContext> mpContext;
    bool mbOffscreen = false;
    bool mbS3tc = false;
    bool mbContextFailureSaid = false;
    GlProgram::Set mPrograms;
    GlAfterEffects mAfterEffects;
    unsigned mVertexArray = 0;
    unsigned mQuadBuffer = 0;
    unsigned mWhiteTexture = 0;
    unsigned mGradeTexture = 0; // the copy a colour grade reads
    std::int32_t mGradeWidth = 0;
    std::int32_t mGradeHeight = 0;
    unsigned mBackFramebuffer = 0;
    unsigned mBackColor = 0;
    unsigned mBackDepth = 0;
    std::int32_t mBackWidth = 0;
    std::int32_t mBackHeight = 0;
    std::map<RenderTextureId, GlTexture> mGlTextures;
    std::map<RenderBufferId, unsigned> mGlBuffers;
    const RenderMeshDraw* mpMeshDraw = nullptr;
    std::set<std::string> mFallbackEffects;
};
