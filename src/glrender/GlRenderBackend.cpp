#include "glrender/GlRenderBackend.h"

#include "platform/DebugOutput.h"
#include "platform/PictureRect.h"
#include "platform/PlatformDrivers.h"
#include "platform/SdlLibrary.h"
#include "platform/SdlWindowSystem.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

GLenum CompareFunction(std::uint32_t value) {
    static constexpr GLenum kFunctions[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                            GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return value >= 1 && value <= 8 ? kFunctions[value - 1] : GL_ALWAYS;
}

GLenum BlendFactor(std::uint32_t value, GLenum otherwise) {
    switch (value) {
    case 1:
        return GL_ZERO;
    case 2:
        return GL_ONE;
    case 3:
        return GL_SRC_COLOR;
    case 4:
        return GL_ONE_MINUS_SRC_COLOR;
    case 5:
        return GL_SRC_ALPHA;
    case 6:
        return GL_ONE_MINUS_SRC_ALPHA;
    case 7:
        return GL_DST_ALPHA;
    case 8:
        return GL_ONE_MINUS_DST_ALPHA;
    case 9:
        return GL_DST_COLOR;
    case 10:
        return GL_ONE_MINUS_DST_COLOR;
    case 11:
        return GL_SRC_ALPHA_SATURATE;
    case 14:
        return GL_CONSTANT_COLOR;
    case 15:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
        return otherwise;
    }
}

GLenum BlendOperation(std::uint32_t value) {
    switch (value) {
    case 2:
        return GL_FUNC_SUBTRACT;
    case 3:
        return GL_FUNC_REVERSE_SUBTRACT;
    case 4:
        return GL_MIN;
    case 5:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

GLint AddressMode(std::uint32_t value) {
    switch (value) {
    case 2:
        return GL_MIRRORED_REPEAT;
    case 3:
        return GL_CLAMP_TO_EDGE;
    case 4:
        return GL_CLAMP_TO_BORDER;
    default:
        return GL_REPEAT;
    }
}

// Packed ARGB to four floats of red, green, blue and alpha.
void Unpack(std::uint32_t argb, float out[4]) {
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

std::int32_t LevelSide(std::int32_t side, int level) {
    return std::max(side >> level, 1);
}

// One 16-bit texel's channel widened to 8 bits.
std::uint8_t Widen(std::uint32_t value, int bits) {
    const std::uint32_t max = (1u << bits) - 1;
    return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
}

// The texels of an uncompressed level as B, G, R, A bytes per texel, rows top first, for the
// formats OpenGL takes no closer equivalent of. False for a format it takes as it is.
bool ConvertToBgra(std::int32_t format, const std::uint8_t* bits, std::int32_t pitch, std::int32_t width,
                   std::int32_t height, std::vector<std::uint8_t>* out) {
    out->assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch);
        std::uint8_t* dst = out->data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
        for (std::int32_t x = 0; x < width; ++x, dst += 4) {
            std::uint8_t b = 0, g = 0, r = 0, a = 255;
            const auto word16 = [&] { return static_cast<std::uint32_t>(row[x * 2]) | (row[x * 2 + 1] << 8u); };
            switch (format) {
            case eRenderFormatX8R8G8B8:
                b = row[x * 4], g = row[x * 4 + 1], r = row[x * 4 + 2];
                break;
            case eRenderFormatR8G8B8:
                b = row[x * 3], g = row[x * 3 + 1], r = row[x * 3 + 2];
                break;
            case eRenderFormatR5G6B5: {
                const std::uint32_t word = word16();
                r = Widen(word >> 11, 5), g = Widen((word >> 5) & 63, 6), b = Widen(word & 31, 5);
                break;
            }
            case eRenderFormatX1R5G5B5:
            case eRenderFormatA1R5G5B5: {
                const std::uint32_t word = word16();
                r = Widen((word >> 10) & 31, 5), g = Widen((word >> 5) & 31, 5), b = Widen(word & 31, 5);
                if (format == eRenderFormatA1R5G5B5)
                    a = (word & 0x8000) != 0 ? 255 : 0;
                break;
            }
            case eRenderFormatA4R4G4B4:
            case eRenderFormatX4R4G4B4: {
                const std::uint32_t word = word16();
                r = Widen((word >> 8) & 15, 4), g = Widen((word >> 4) & 15, 4), b = Widen(word & 15, 4);
                if (format == eRenderFormatA4R4G4B4)
                    a = Widen(word >> 12, 4);
                break;
            }
            case eRenderFormatA8:
                a = row[x];
                break;
            case eRenderFormatL8:
                b = g = r = row[x];
                break;
            case eRenderFormatA8L8:
                b = g = r = row[x * 2];
                a = row[x * 2 + 1];
                break;
            default:
                return false;
            }
            dst[0] = b, dst[1] = g, dst[2] = r, dst[3] = a;
        }
    }
    return true;
}

bool IsCompressed(std::int32_t format) {
    return format == eRenderFormatDXT1 || format == eRenderFormatDXT3 || format == eRenderFormatDXT5;
}

GLenum CompressedFormat(std::int32_t format) {
    if (format == eRenderFormatDXT1)
        return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    return format == eRenderFormatDXT3 ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
}

constexpr GLuint kAttributeSizes[eRenderMeshAttributeCount] = {3, 3, 1, 2, 2, 3, 4};

// The flat scene effect draws the cartoon silhouettes that the outline's search finds by their
// alpha: it writes alpha whatever the record's mask (red, green and blue) says.
constexpr std::int32_t kSilhouetteEffect = 45;

} // namespace

std::unique_ptr<GlRenderBackend> GlRenderBackend::CreateOffscreen(std::string* error) {
    std::unique_ptr<GlContext> context = GlContext::CreateSurfaceless(error);
    if (context == nullptr)
        return nullptr;
    std::unique_ptr<GlRenderBackend> backend(new GlRenderBackend());
    backend->mpContext = std::move(context);
    backend->mbOffscreen = true;
    return backend;
}

GlRenderBackend::GlRenderBackend(SdlWindowSystem& windows) : mpWindows(&windows) {}

bool GlRenderBackend::CanDrawInWindows(std::string* error) {
    if (SdlLibrary::Loaded() == nullptr) {
        *error = "no window system";
        return false;
    }
    SDL_Window* window = Sdl().CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (window == nullptr) {
        *error = Sdl().GetError();
        return false;
    }
    Sdl().GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    Sdl().GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    Sdl().GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = Sdl().GL_CreateContext(window);
    if (context == nullptr)
        *error = Sdl().GetError();
    else
        Sdl().GL_DeleteContext(context);
    Sdl().DestroyWindow(window);
    return context != nullptr;
}

GlRenderBackend::~GlRenderBackend() {
    ReleaseDevice();
}

void GlRenderBackend::Finish() {
    if (Gl())
        glFinish();
}

bool GlRenderBackend::OpenContext(const RenderPresentParams& params) {
    if (mpContext != nullptr || mbOffscreen)
        return mpContext != nullptr && mpContext->MakeCurrent();
    std::string error;
    if (mpWindows != nullptr)
        mpContext = GlContext::CreateForWindow(*mpWindows, params.mWindow, &error);
    if (mpContext != nullptr && mpContext->MakeCurrent() && epoxy_gl_version() >= 33) {
        const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        PlatformDrivers::SetRenderer(std::string("OpenGL (") + (name != nullptr ? name : "?") + ")");
        return true;
    }
    mpContext.reset();
    if (!mbContextFailureSaid)
        DebugOutput::Printf("GlRenderBackend: no OpenGL 3.3 (%s): the device draws nothing on screen\n",
                            error.empty() ? "the driver is too old" : error.c_str());
    mbContextFailureSaid = true;
    return false;
}

bool GlRenderBackend::StartGl() {
    mbS3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    glGenVertexArrays(1, &mVertexArray);
    glBindVertexArray(mVertexArray);
    glGenBuffers(1, &mQuadBuffer);
    glGenTextures(1, &mWhiteTexture);
    glBindTexture(GL_TEXTURE_2D, mWhiteTexture);
    const std::uint32_t white = 0xFFFFFFFFu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::int32_t width = 0;
    std::int32_t height = 0;
    GetBackBufferSize(&width, &height);
    return MakeBackBuffer(width, height);
}

void GlRenderBackend::StopGl() {
    if (mpContext == nullptr)
        return;
    if (!mpContext->MakeCurrent()) {
        // The window went first and took the objects with its context.
        mGlTextures.clear();
        mGlBuffers.clear();
        mPrograms.Forget();
        mAfterEffects.Forget();
        mGradeTexture = 0;
        mGradeWidth = mGradeHeight = 0;
        mWhiteTexture = mQuadBuffer = mVertexArray = 0;
        mBackFramebuffer = mBackDepth = mBackColor = 0;
        mBackWidth = mBackHeight = 0;
        mpMeshDraw = nullptr;
        return;
    }
    for (auto& [id, texture] : mGlTextures) {
        glDeleteTextures(1, &texture.mName);
        if (texture.mFramebuffer != 0)
            glDeleteFramebuffers(1, &texture.mFramebuffer);
        if (texture.mDepth != 0)
            glDeleteRenderbuffers(1, &texture.mDepth);
    }
    mGlTextures.clear();
    for (auto& [id, buffer] : mGlBuffers)
        glDeleteBuffers(1, &buffer);
    mGlBuffers.clear();
    mPrograms.Release();
    mAfterEffects.Release();
    if (mGradeTexture != 0)
        glDeleteTextures(1, &mGradeTexture);
    mGradeTexture = 0;
    mGradeWidth = mGradeHeight = 0;
    DropBackBuffer();
    glDeleteTextures(1, &mWhiteTexture);
    glDeleteBuffers(1, &mQuadBuffer);
    glDeleteVertexArrays(1, &mVertexArray);
    mWhiteTexture = mQuadBuffer = mVertexArray = 0;
    mpMeshDraw = nullptr;
}

bool GlRenderBackend::MakeBackBuffer(std::int32_t width, std::int32_t height) {
    DropBackBuffer();
    if (width <= 0 || height <= 0)
        return false;
    glGenTextures(1, &mBackColor);
    glBindTexture(GL_TEXTURE_2D, mBackColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenRenderbuffers(1, &mBackDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, mBackDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &mBackFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, mBackFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mBackColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mBackDepth);
    mBackWidth = width;
    mBackHeight = height;
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void GlRenderBackend::DropBackBuffer() {
    if (mBackFramebuffer != 0)
        glDeleteFramebuffers(1, &mBackFramebuffer);
    if (mBackDepth != 0)
        glDeleteRenderbuffers(1, &mBackDepth);
    if (mBackColor != 0)
        glDeleteTextures(1, &mBackColor);
    mBackFramebuffer = mBackDepth = mBackColor = 0;
    mBackWidth = mBackHeight = 0;
}

RenderResult GlRenderBackend::CreateDevice(const RenderPresentParams& params) {
    if (HasDevice())
        ReleaseDevice();
    const RenderResult result = HeadlessRenderBackend::CreateDevice(params);
    if (result != eRenderOk)
        return result;
    if (OpenContext(params) && !StartGl()) {
        DebugOutput::Printf("GlRenderBackend: the %d x %d back buffer cannot be made: the device draws nothing\n",
                            params.mBackBufferWidth, params.mBackBufferHeight);
        StopGl();
        if (!mbOffscreen)
            mpContext.reset();
    }
    TellWindowThePictureSize(params.mWindow);
    return result;
}

RenderResult GlRenderBackend::ResetDevice(const RenderPresentParams& params) {
    const RenderResult result = HeadlessRenderBackend::ResetDevice(params);
    if (result == eRenderOk && Gl() && mpContext->MakeCurrent()) {
        std::int32_t width = 0;
        std::int32_t height = 0;
        GetBackBufferSize(&width, &height);
        MakeBackBuffer(width, height);
    }
    if (result == eRenderOk)
        TellWindowThePictureSize(params.mWindow);
    return result;
}

void GlRenderBackend::TellWindowThePictureSize(std::uint32_t window) {
    if (mpWindows == nullptr || mbOffscreen)
        return;
    std::int32_t width = 0;
    std::int32_t height = 0;
    GetBackBufferSize(&width, &height);
    mpWindows->SetPictureSize(window, width, height);
}

void GlRenderBackend::ReleaseDevice() {
    StopGl();
    if (!mbOffscreen)
        mpContext.reset();
    HeadlessRenderBackend::ReleaseDevice();
}

GlRenderBackend::Target GlRenderBackend::CurrentTarget() const {
    const RenderTextureId target = const_cast<GlRenderBackend*>(this)->GetRenderTarget();
    if (target != 0) {
        const auto found = mGlTextures.find(target);
        const Texture* texture = FindTexture(target);
        if (found != mGlTextures.end() && found->second.mFramebuffer != 0 && texture != nullptr)
            return {found->second.mFramebuffer, texture->mWidth, texture->mHeight};
    }
    return {mBackFramebuffer, mBackWidth, mBackHeight};
}

void GlRenderBackend::BindTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, CurrentTarget().mFramebuffer);
}

void GlRenderBackend::ApplyViewport() {
    // Framebuffers hold rows top first (the programs flip y), so the viewport's own origin is
    // the framebuffer's.
    const RenderBackendViewport viewport = GetViewport();
    glViewport(viewport.mX, viewport.mY, viewport.mWidth, viewport.mHeight);
    glScissor(viewport.mX, viewport.mY, viewport.mWidth, viewport.mHeight);
    glDepthRange(viewport.mMinZ, viewport.mMaxZ);
}

void GlRenderBackend::SetViewport(const RenderBackendViewport& viewport) {
    HeadlessRenderBackend::SetViewport(viewport);
}

void GlRenderBackend::Clear(std::uint32_t flags, std::uint32_t color, float z, std::uint32_t stencil) {
    HeadlessRenderBackend::Clear(flags, color, z, stencil);
    if (!Gl() || !HasDevice())
        return;
    BindTarget();
    ApplyViewport();
    glEnable(GL_SCISSOR_TEST);
    GLbitfield mask = 0;
    if ((flags & kRenderClearTarget) != 0) {
        float rgba[4];
        Unpack(color, rgba);
        glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & kRenderClearDepth) != 0) {
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & kRenderClearStencil) != 0) {
        glClearStencil(static_cast<GLint>(stencil));
        glStencilMask(0xFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(mask);
}

void GlRenderBackend::ApplyStates(bool screenQuad) {
    const auto state = [this](RenderBackendState which) { return GetRenderStateValue(which); };
    if (screenQuad || state(eRenderBackendDepthTest) == 0) {
        glDisable(GL_DEPTH_TEST);
    } else {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunction(state(eRenderBackendDepthFunction)));
    }
    glDepthMask(!screenQuad && state(eRenderBackendDepthWrite) != 0 ? GL_TRUE : GL_FALSE);
    // Rows are kept top first, so OpenGL's window coordinates are the screen's own and the
    // screen's clockwise is OpenGL's counter-clockwise.
    const std::uint32_t cull = screenQuad ? 1 : state(eRenderBackendCullMode);
    if (cull == 2 || cull == 3) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(cull == 2 ? GL_CW : GL_CCW);
    } else {
        glDisable(GL_CULL_FACE);
    }
    if (state(eRenderBackendBlend) != 0) {
        glEnable(GL_BLEND);
        glBlendEquation(BlendOperation(state(eRenderBackendBlendOperation)));
        glBlendFunc(BlendFactor(state(eRenderBackendSourceBlend), GL_ONE),
                    BlendFactor(state(eRenderBackendDestinationBlend), GL_ZERO));
        float factor[4];
        Unpack(state(eRenderBackendBlendFactor), factor);
        glBlendColor(factor[0], factor[1], factor[2], factor[3]);
    } else {
        glDisable(GL_BLEND);
    }
    const std::uint32_t mask = state(eRenderBackendColorWriteMask);
    glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
}

void GlRenderBackend::SetAlphaTest(const GlProgram::Locations& at) {
    // Without the test every fragment passes (the function "always").
    const bool alphaTest = GetRenderStateValue(eRenderBackendAlphaTest) != 0;
    glUniform1i(at.mAlphaFunction,
                alphaTest ? static_cast<GLint>(GetRenderStateValue(eRenderBackendAlphaFunction)) : 8);
    glUniform1f(at.mAlphaReference, static_cast<float>(GetRenderStateValue(eRenderBackendAlphaReference) & 0xFF));
}

void GlRenderBackend::BindStage(int stage, RenderTextureId texture) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
    const auto found = texture != 0 ? mGlTextures.find(texture) : mGlTextures.end();
    const Texture* record = texture != 0 ? FindTexture(texture) : nullptr;
    if (found == mGlTextures.end() || record == nullptr) {
        glBindTexture(GL_TEXTURE_2D, mWhiteTexture);
        return;
    }
    if (found->second.mbCube) {
        // Read by direction: no wrapping, and the faces meet without seams.
        glBindTexture(GL_TEXTURE_CUBE_MAP, found->second.mName);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
            glTexParameteri(GL_TEXTURE_CUBE_MAP, wrap, GL_CLAMP_TO_EDGE);
        return;
    }
    glBindTexture(GL_TEXTURE_2D, found->second.mName);
    const auto sampler = [&](RenderBackendSamplerState which) { return GetSamplerStateValue(stage, which); };
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, AddressMode(sampler(eRenderBackendAddressU)));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, AddressMode(sampler(eRenderBackendAddressV)));
    const bool linear = sampler(eRenderBackendMinFilter) >= 2;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    sampler(eRenderBackendMagFilter) >= 2 ? GL_LINEAR : GL_NEAREST);
    GLint min = linear ? GL_LINEAR : GL_NEAREST;
    const std::uint32_t mip = sampler(eRenderBackendMipFilter);
    if (record->mLevels.size() > 1 && mip == 1)
        min = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (record->mLevels.size() > 1 && mip >= 2)
        min = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
}

RenderTextureId GlRenderBackend::CreateTexture(std::int32_t width, std::int32_t height, int levels, std::int32_t format,
                                               RenderPool pool) {
    const RenderTextureId id = HeadlessRenderBackend::CreateTexture(width, height, levels, format, pool);
    if (id == 0 || !Gl())
        return id;
    GlTexture& texture = mGlTextures[id];
    glGenTextures(1, &texture.mName);
    glBindTexture(GL_TEXTURE_2D, texture.mName);
    const Texture* record = FindTexture(id);
    const int count = static_cast<int>(record->mLevels.size());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, count - 1);
    // Every level is made now (zeros until unlocked), so the texture is complete from the start.
    for (int level = 0; level < count; ++level)
        UploadLevel(id, level);
    return id;
}

RenderTextureId GlRenderBackend::CreateCubeTexture(std::int32_t side, const std::uint32_t* faces) {
    const RenderTextureId id = RenderBackend::CreateCubeTexture(side, faces);
    const auto found = mGlTextures.find(id);
    if (id == 0 || !Gl() || found == mGlTextures.end())
        return id;
    // The base made a 2-D texture of the faces stacked; the same name becomes the cube.
    glDeleteTextures(1, &found->second.mName);
    glGenTextures(1, &found->second.mName);
    found->second.mbCube = true;
    UploadLevel(id, 0);
    return id;
}

void GlRenderBackend::UploadLevel(RenderTextureId id, int level) {
    const Texture* record = FindTexture(id);
    const auto found = mGlTextures.find(id);
    if (record == nullptr || found == mGlTextures.end() || level < 0 ||
        level >= static_cast<int>(record->mLevels.size()))
        return;
    if (found->second.mbCube) {
        const std::int32_t side = record->mWidth;
        const std::vector<std::uint8_t>& bytes = record->mLevels[0];
        const std::int32_t pitch = record->mPitches[0];
        if (level != 0 || record->mHeight != side * 6 ||
            bytes.size() < static_cast<std::size_t>(pitch) * static_cast<std::size_t>(side) * 6)
            return;
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, found->second.mName);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / 4);
        for (int face = 0; face < 6; ++face)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), 0, GL_RGBA8, side, side, 0,
                         GL_BGRA, GL_UNSIGNED_BYTE,
                         bytes.data() + static_cast<std::size_t>(face) * side * static_cast<std::size_t>(pitch));
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, 0);
        return;
    }
    const std::int32_t width = LevelSide(record->mWidth, level);
    const std::int32_t height = LevelSide(record->mHeight, level);
    const std::vector<std::uint8_t>& bytes = record->mLevels[static_cast<std::size_t>(level)];
    const std::int32_t pitch = record->mPitches[static_cast<std::size_t>(level)];
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, found->second.mName);
    const std::int32_t format = record->mFormat;
    if (IsCompressed(format)) {
        if (mbS3tc) {
            glCompressedTexImage2D(GL_TEXTURE_2D, level, CompressedFormat(format), width, height, 0,
                                   static_cast<GLsizei>(bytes.size()), bytes.data());
        } else {
            // Without the extension the texture draws white rather than not at all.
            std::vector<std::uint8_t> white(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4,
                                            0xFF);
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, white.data());
        }
        return;
    }
    if (format == eRenderFormatA8R8G8B8) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / 4);
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, bytes.data());
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return;
    }
    if (format == eRenderFormatR32F) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / 4);
        glTexImage2D(GL_TEXTURE_2D, level, GL_R32F, width, height, 0, GL_RED, GL_FLOAT, bytes.data());
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return;
    }
    if (format == eRenderFormatA16B16G16R16F) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / 8);
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA16F, width, height, 0, GL_RGBA, GL_HALF_FLOAT, bytes.data());
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return;
    }
    std::vector<std::uint8_t> converted;
    if (!ConvertToBgra(format, bytes.data(), pitch, width, height, &converted))
        converted.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0xFF);
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, converted.data());
}

void GlRenderBackend::UnlockTexture(RenderTextureId texture, int level) {
    const Texture* record = FindTexture(texture);
    const bool wasLocked = record != nullptr && level >= 0 && level < 16 && (record->mLockedLevels & (1 << level)) != 0;
    HeadlessRenderBackend::UnlockTexture(texture, level);
    if (wasLocked && Gl())
        UploadLevel(texture, level);
}

void GlRenderBackend::ReleaseTexture(RenderTextureId texture) {
    const auto found = mGlTextures.find(texture);
    if (found != mGlTextures.end() && !Gl()) {
        mGlTextures.erase(found);
    } else if (found != mGlTextures.end()) {
        glDeleteTextures(1, &found->second.mName);
        if (found->second.mFramebuffer != 0)
            glDeleteFramebuffers(1, &found->second.mFramebuffer);
        if (found->second.mDepth != 0)
            glDeleteRenderbuffers(1, &found->second.mDepth);
        mGlTextures.erase(found);
    }
    HeadlessRenderBackend::ReleaseTexture(texture);
}

bool GlRenderBackend::SetRenderTarget(RenderTextureId texture) {
    if (!HeadlessRenderBackend::SetRenderTarget(texture))
        return false;
    if (texture == 0 || !Gl())
        return true;
    const auto found = mGlTextures.find(texture);
    const Texture* record = FindTexture(texture);
    if (found == mGlTextures.end() || record == nullptr || found->second.mFramebuffer != 0)
        return true;
    GlTexture& target = found->second;
    glGenRenderbuffers(1, &target.mDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, target.mDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, record->mWidth, record->mHeight);
    glGenFramebuffers(1, &target.mFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.mFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.mName, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, target.mDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // A format that cannot be drawn into (compressed): draws to it go nowhere.
        glDeleteFramebuffers(1, &target.mFramebuffer);
        glDeleteRenderbuffers(1, &target.mDepth);
        target.mFramebuffer = target.mDepth = 0;
        DebugOutput::Printf("GlRenderBackend: texture %u cannot be drawn into\n", texture);
    }
    return true;
}

RenderBufferId GlRenderBackend::CreateBuffer(const void* data, std::uint32_t bytes) {
    const RenderBufferId id = HeadlessRenderBackend::CreateBuffer(data, bytes);
    if (id == 0 || !Gl())
        return id;
    unsigned name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferData(GL_ARRAY_BUFFER, bytes, data, GL_STATIC_DRAW);
    mGlBuffers[id] = name;
    return id;
}

bool GlRenderBackend::UpdateBuffer(RenderBufferId buffer, const void* data, std::uint32_t bytes) {
    if (!HeadlessRenderBackend::UpdateBuffer(buffer, data, bytes))
        return false;
    const auto found = mGlBuffers.find(buffer);
    if (found != mGlBuffers.end() && Gl()) {
        glBindBuffer(GL_ARRAY_BUFFER, found->second);
        glBufferData(GL_ARRAY_BUFFER, bytes, data, GL_DYNAMIC_DRAW);
    }
    return true;
}

void GlRenderBackend::ReleaseBuffer(RenderBufferId buffer) {
    const auto found = mGlBuffers.find(buffer);
    if (found != mGlBuffers.end()) {
        if (Gl())
            glDeleteBuffers(1, &found->second);
        mGlBuffers.erase(found);
    }
    HeadlessRenderBackend::ReleaseBuffer(buffer);
}

void GlRenderBackend::DrawPrimitive(int primitiveType, std::uint32_t startVertex, std::uint32_t primitiveCount) {
    HeadlessRenderBackend::DrawPrimitive(primitiveType, startVertex, primitiveCount);
    if (Gl() && HasDevice() && mpMeshDraw != nullptr)
        DrawMeshRun(*mpMeshDraw, primitiveType, startVertex, primitiveCount);
}

// A run draws only whole: its indices inside the index buffer and a position stream on the GPU.
bool GlRenderBackend::PrepareRun(const RenderMeshDraw& draw, int primitiveType, std::uint32_t startIndex,
                                 std::uint32_t primitiveCount, MeshRun* run) {
    run->mMode = GL_TRIANGLES;
    run->mIndexCount = std::uint64_t{primitiveCount} * 3;
    if (primitiveType == kRenderPrimitiveTriangleStrip) {
        run->mMode = GL_TRIANGLE_STRIP;
        run->mIndexCount = std::uint64_t{primitiveCount} + 2;
    } else if (primitiveType != kRenderPrimitiveTriangleList) {
        return false;
    }
    const auto indexBuffer = mGlBuffers.find(draw.mIndexBuffer);
    const std::vector<std::uint8_t>* indexBytes = FindBuffer(draw.mIndexBuffer);
    run->mIndexSize = draw.mIndexSize == 4 ? 4 : 2;
    run->mStartIndex = startIndex;
    if (indexBuffer == mGlBuffers.end() || indexBytes == nullptr || primitiveCount == 0 ||
        std::uint64_t{startIndex} + run->mIndexCount > indexBytes->size() / run->mIndexSize)
        return false;
    run->mIndexBuffer = indexBuffer->second;
    return mGlBuffers.count(draw.mStreams[eRenderMeshPosition].mBuffer) != 0;
}

// The maps this backend still has, in order, each with its light; a map gone (or without a
// light) leaves its shadow out.
GlRenderBackend::DrawShadowMaps GlRenderBackend::GatherShadowMaps(const RenderMeshDraw& draw) const {
    DrawShadowMaps maps;
    const int lights = std::clamp(draw.mShadowLightCount, 0, RenderMeshDraw::kMaxShadowMaps);
    for (int i = 0; i < std::min(draw.mShadowMapCount, RenderMeshDraw::kMaxShadowMaps); ++i) {
        const int light = draw.mShadowLightOfMap[i];
        if (draw.mShadowMaps[i] == 0 || mGlTextures.count(draw.mShadowMaps[i]) == 0 || light < 0 || light >= lights)
            continue;
        maps.mMaps[maps.mCount] = draw.mShadowMaps[i];
        maps.mLightOf[maps.mCount] = light;
        maps.mpMatrices[maps.mCount++] = draw.mShadowMatrices[i];
    }
    return maps;
}

// What the draw has for the program's choice: the textures bound on its stages (the maps read
// the first coordinates), bones, fog, highlights and shadow maps.
GlProgram::DrawTraits GlRenderBackend::DescribeTraits(const RenderMeshDraw& draw, int shadowMapCount) {
    const bool coordinates0 = draw.mStreams[eRenderMeshTexCoord0].mBuffer != 0;
    const auto mapped = [&](int stage) {
        const RenderTextureId texture = GetBoundTexture(stage);
        return texture != 0 && mGlTextures.count(texture) != 0 && coordinates0;
    };
    GlProgram::DrawTraits traits;
    traits.mbDiffuse = GetBoundTexture(kRenderStageDiffuse) != 0 && coordinates0;
    traits.mbLightMap = GetBoundTexture(kRenderStageLightMap) != 0 && draw.mStreams[eRenderMeshTexCoord1].mBuffer != 0;
    traits.mbBones = draw.mpBones != nullptr && draw.mBoneCount > 0 &&
                     draw.mStreams[eRenderMeshBlendWeights].mBuffer != 0 &&
                     draw.mStreams[eRenderMeshBlendIndices].mBuffer != 0;
    traits.mbFog = draw.mbFog;
    traits.mShadowMapCount = shadowMapCount;
    for (int i = 0; i < RenderMeshDraw::kPointLights; ++i) {
        const float* color = draw.mPointColors[i];
        if (color[0] > 0.0f || color[1] > 0.0f || color[2] > 0.0f)
            traits.mPointLightCount = i + 1;
    }
    traits.mbDetailMap = mapped(kRenderStageDetail);
    traits.mbBumpMap = mapped(kRenderStageBump);
    traits.mbSpecularColorMap = mapped(kRenderStageSpecularColor);
    traits.mbEnvironmentMap = mapped(kRenderStageEnvironment);
    traits.mbEnvironmentCube = traits.mbEnvironmentMap && mGlTextures[GetBoundTexture(kRenderStageEnvironment)].mbCube;
    traits.mbAmbientMap = mapped(kRenderStageAmbient);
    traits.mbDepthOfField = draw.mbDepthOfField;
    const RenderTextureId toonRamp = GetBoundTexture(kRenderStageToonRamp);
    traits.mbToonRamp = toonRamp != 0 && mGlTextures.count(toonRamp) != 0;
    traits.mbHighlights =
        draw.mSpecularExponent > 0.0f &&
        (draw.mSpecularColor[0] > 0.0f || draw.mSpecularColor[1] > 0.0f || draw.mSpecularColor[2] > 0.0f);
    return traits;
}

// The program of the draw's effect and traits (its features in *features); null when it does not
// build. An effect without a program of its own is named once.
const GlProgram::Program* GlRenderBackend::ChooseMeshProgram(const RenderMeshDraw& draw,
                                                             const GlProgram::DrawTraits& traits,
                                                             std::uint32_t* features) {
    bool known = true;
    *features = GlProgram::ChooseFeatures(draw.mEffectIndex, draw.mFeatures, traits, &known);
    if (!known) {
        const std::string name = draw.mpEffectName != nullptr && draw.mpEffectName[0] != '\0'
                                     ? draw.mpEffectName
                                     : "Effect" + std::to_string(draw.mEffectIndex);
        if (mFallbackEffects.insert(name).second)
            DebugOutput::Printf("GlRenderBackend: no program for the effect \"%s\": it draws in flat colour\n",
                                name.c_str());
    }
    const GlProgram::Program& program = mPrograms.Get(*features);
    return program.mName != 0 ? &program : nullptr;
}

// The target, the viewport and the device's states, then what the program's kind overrides.
void GlRenderBackend::ApplyMeshStates(const RenderMeshDraw& draw, std::uint32_t features) {
    BindTarget();
    ApplyViewport();
    glEnable(GL_SCISSOR_TEST);
    ApplyStates(false);
    // A caster's depth belongs in a shadow map, never in the picture (a target that cannot be
    // drawn into leaves the back buffer current).
    const bool casterInPicture =
        (features & GlProgram::kShadowCaster) != 0 && CurrentTarget().mFramebuffer == mBackFramebuffer;
    if (!GlProgram::DrawsColor(draw.mEffectIndex, features) || casterInPicture)
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    else if (draw.mEffectIndex == kSilhouetteEffect)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // A fitted shadow camera's near plane may cut a caster on the light's side: such parts are
    // held at the plane instead, in front of every receiver, rather than lost from the map.
    if ((features & GlProgram::kShadowCaster) != 0)
        glEnable(GL_DEPTH_CLAMP);
    else
        glDisable(GL_DEPTH_CLAMP);
    if ((features & GlProgram::kDepthOfField) != 0) {
        // The sharpness replaces the frame's alpha whatever the set's blend mode.
        glDisable(GL_BLEND);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    }
}

// Transforms, material, lights, the eye and the values of the program's features.
void GlRenderBackend::SetMeshUniforms(const GlProgram::Locations& at, const RenderMeshDraw& draw,
                                      std::uint32_t features) {
    glUniformMatrix4fv(at.mWorld, 1, GL_FALSE, draw.mWorld);
    glUniformMatrix4fv(at.mViewProjection, 1, GL_FALSE, draw.mViewProjection);
    glUniform4fv(at.mMaterialColor, 1, draw.mMaterialColor);
    glUniformMatrix4fv(at.mTextureTransform, 1, GL_FALSE, draw.mTextureTransform);
    glUniform3fv(at.mAmbient, 1, draw.mAmbient);
    glUniform3fv(at.mLightDirection, 1, draw.mLightDirection);
    glUniform3fv(at.mLightColor, 1, draw.mLightColor);
    glUniform4fv(at.mPointPositions, RenderMeshDraw::kPointLights, &draw.mPointPositions[0][0]);
    glUniform1fv(at.mPointNear, RenderMeshDraw::kPointLights, draw.mPointNear);
    glUniform3fv(at.mPointColors, RenderMeshDraw::kPointLights, &draw.mPointColors[0][0]);
    glUniform3fv(at.mEye, 1, draw.mEye);
    if ((features & GlProgram::kFog) != 0) {
        glUniform3fv(at.mFogColor, 1, draw.mFogColor);
        glUniform2f(at.mFogRange, draw.mFogNear, draw.mFogFar);
    }
    if ((features & GlProgram::kSpecular) != 0) {
        glUniform3fv(at.mSpecularColor, 1, draw.mSpecularColor);
        glUniform1f(at.mSpecularExponent, draw.mSpecularExponent);
    }
    if ((features & GlProgram::kDepthOfField) != 0) {
        glUniform4fv(at.mViewDepth, 1, draw.mViewDepth);
        glUniform4fv(at.mDepthOfField, 1, draw.mDepthOfField);
    }
    if ((features & GlProgram::kSkinned) != 0)
        glUniformMatrix4fv(at.mBones, std::min(draw.mBoneCount, RenderMeshDraw::kMaxBones), GL_FALSE, draw.mpBones);
    if ((features & GlProgram::kBumped) != 0) {
        glUniform1f(at.mBumpDepth, draw.mBumpDepth);
        glUniform1i(at.mBumpAsNormalMap, draw.mbBumpAsNormalMap ? 1 : 0);
    }
    if ((features & GlProgram::kEnvironment) != 0)
        glUniform1f(at.mReflectivity, draw.mReflectivity);
    if ((features & GlProgram::kToon) != 0) {
        glUniform3fv(at.mToonColor, 1, draw.mToonColor);
        glUniform4f(at.mToonPivot, draw.mToonPivot[0], draw.mToonPivot[1], draw.mToonPivot[2],
                    draw.mbToonSphericalNormals ? 1.0f : 0.0f);
    }
}

// The textures of the stages the program reads; the others keep what they hold.
void GlRenderBackend::BindMeshMaps(std::uint32_t features) {
    BindStage(kRenderStageDiffuse, (features & GlProgram::kTextured) != 0 ? GetBoundTexture(kRenderStageDiffuse) : 0);
    BindStage(kRenderStageLightMap,
              (features & GlProgram::kLightMapped) != 0 ? GetBoundTexture(kRenderStageLightMap) : 0);
    static constexpr std::pair<std::uint32_t, int> kMaps[] = {
        {GlProgram::kDetailMapped, kRenderStageDetail},          {GlProgram::kBumped, kRenderStageBump},
        {GlProgram::kSpecularMapped, kRenderStageSpecularColor}, {GlProgram::kEnvironment, kRenderStageEnvironment},
        {GlProgram::kAmbientMapped, kRenderStageAmbient},        {GlProgram::kToon, kRenderStageToonRamp}};
    for (const auto& [feature, stage] : kMaps) {
        if ((features & feature) != 0)
            BindStage(stage, GetBoundTexture(stage));
    }
}

// A receiver's maps on their units with their matrices and lights, the shadow colour and the
// intensity.
void GlRenderBackend::BindShadowMaps(const GlProgram::Locations& at, const RenderMeshDraw& draw,
                                     const DrawShadowMaps& maps) {
    float matrices[RenderMeshDraw::kMaxShadowMaps][16] = {};
    for (int i = 0; i < maps.mCount; ++i)
        std::memcpy(matrices[i], maps.mpMatrices[i], sizeof(matrices[i]));
    glUniformMatrix4fv(at.mShadowMatrix, RenderMeshDraw::kMaxShadowMaps, GL_FALSE, &matrices[0][0]);
    // Each map with its light's place, colour and range, and whether it starts and ends the run
    // of its light's maps.
    float spans[RenderMeshDraw::kMaxShadowMaps][2] = {};
    float places[RenderMeshDraw::kMaxShadowMaps][4] = {};
    float colors[RenderMeshDraw::kMaxShadowMaps][4] = {};
    float near[RenderMeshDraw::kMaxShadowMaps] = {};
    for (int i = 0; i < maps.mCount; ++i) {
        const int light = maps.mLightOf[i];
        spans[i][0] = i == 0 || maps.mLightOf[i - 1] != light ? 1.0f : 0.0f;
        spans[i][1] = i + 1 == maps.mCount || maps.mLightOf[i + 1] != light ? 1.0f : 0.0f;
        const RenderMeshDraw::ShadowLight& shadowLight = draw.mShadowLights[light];
        const float* place = shadowLight.mbPoint ? shadowLight.mPosition : shadowLight.mDirection;
        places[i][0] = place[0], places[i][1] = place[1], places[i][2] = place[2];
        places[i][3] = shadowLight.mbPoint ? 1.0f : 0.0f;
        colors[i][0] = shadowLight.mColor[0], colors[i][1] = shadowLight.mColor[1];
        colors[i][2] = shadowLight.mColor[2], colors[i][3] = shadowLight.mRange;
        near[i] = shadowLight.mNear;
    }
    glUniform2fv(at.mShadowMapSpans, RenderMeshDraw::kMaxShadowMaps, &spans[0][0]);
    glUniform4fv(at.mShadowLightPlaces, RenderMeshDraw::kMaxShadowMaps, &places[0][0]);
    glUniform4fv(at.mShadowLightColors, RenderMeshDraw::kMaxShadowMaps, &colors[0][0]);
    glUniform1fv(at.mShadowLightNear, RenderMeshDraw::kMaxShadowMaps, near);
    glUniform4f(at.mShadowColor, draw.mShadowColor[0], draw.mShadowColor[1], draw.mShadowColor[2],
                std::clamp(draw.mShadowIntensity, 0.0f, 1.0f));
    // Depths are read as they are, texel by texel; unused units keep a white (far) texel.
    for (int i = 0; i < RenderMeshDraw::kMaxShadowMaps; ++i) {
        glActiveTexture(GL_TEXTURE0 + GlProgram::kFirstShadowStage + i);
        glBindTexture(GL_TEXTURE_2D, i < maps.mCount ? mGlTextures[maps.mMaps[i]].mName : mWhiteTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
}

// Each attribute from its stream when the stream holds every vertex the positions have, else a
// constant default.
void GlRenderBackend::BindMeshStreams(const RenderMeshDraw& draw) {
    glBindVertexArray(mVertexArray);
    const std::uint32_t vertexCount = draw.mStreams[eRenderMeshPosition].mVertexCount;
    for (int i = 0; i < eRenderMeshAttributeCount; ++i) {
        const RenderMeshStream& stream = draw.mStreams[i];
        const auto buffer = mGlBuffers.find(stream.mBuffer);
        const std::vector<std::uint8_t>* bytes = FindBuffer(stream.mBuffer);
        const GLuint index = static_cast<GLuint>(i);
        const bool blendIndices = i == eRenderMeshBlendIndices;
        const std::uint64_t need = blendIndices ? 4 : std::uint64_t{kAttributeSizes[i]} * 4;
        const bool usable = buffer != mGlBuffers.end() && bytes != nullptr && stream.mStride >= need &&
                            stream.mVertexCount >= vertexCount &&
                            std::uint64_t{stream.mStride} * stream.mVertexCount <= bytes->size();
        if (!usable) {
            glDisableVertexAttribArray(index);
            static constexpr float kDefaults[eRenderMeshAttributeCount][4] = {
                {0, 0, 0, 1}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}};
            glVertexAttrib4fv(index, kDefaults[i]);
            continue;
        }
        glBindBuffer(GL_ARRAY_BUFFER, buffer->second);
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, static_cast<GLint>(kAttributeSizes[i]), blendIndices ? GL_UNSIGNED_BYTE : GL_FLOAT,
                              GL_FALSE, static_cast<GLsizei>(stream.mStride), nullptr);
    }
}

void GlRenderBackend::DrawMeshRun(const RenderMeshDraw& draw, int primitiveType, std::uint32_t startIndex,
                                  std::uint32_t primitiveCount) {
    MeshRun run;
    if (GlProgram::DrawsNothing(draw.mEffectIndex) ||
        !PrepareRun(draw, primitiveType, startIndex, primitiveCount, &run))
        return;
    const DrawShadowMaps shadowMaps = GatherShadowMaps(draw);
    std::uint32_t features = 0;
    const GlProgram::Program* program = ChooseMeshProgram(draw, DescribeTraits(draw, shadowMaps.mCount), &features);
    if (program == nullptr)
        return;
    ApplyMeshStates(draw, features);
    glUseProgram(program->mName);
    SetMeshUniforms(program->mLocations, draw, features);
    SetAlphaTest(program->mLocations);
    BindMeshMaps(features);
    if ((features & GlProgram::kShadowReceiver) != 0)
        BindShadowMaps(program->mLocations, draw, shadowMaps);
    BindMeshStreams(draw);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, run.mIndexBuffer);
    glDrawElements(run.mMode, static_cast<GLsizei>(run.mIndexCount),
                   run.mIndexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(static_cast<std::uintptr_t>(run.mStartIndex) * run.mIndexSize));
}

// The quad buffer takes a strip of four corners, each a position (3) and texture coordinates (2);
// every other attribute is switched off.
void GlRenderBackend::BindQuadStrip(const float (&vertices)[kQuadStripFloats]) {
    glBindVertexArray(mVertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, mQuadBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STREAM_DRAW);
    for (GLuint i = 0; i < eRenderMeshAttributeCount; ++i)
        glDisableVertexAttribArray(i);
    glEnableVertexAttribArray(eRenderMeshPosition);
    glVertexAttribPointer(eRenderMeshPosition, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    glEnableVertexAttribArray(eRenderMeshTexCoord0);
    glVertexAttribPointer(eRenderMeshTexCoord0, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                          reinterpret_cast<const void*>(3 * sizeof(float)));
}

void GlRenderBackend::DrawTexturedRect(RenderTextureId texture, std::int32_t x, std::int32_t y, std::int32_t width,
                                       std::int32_t height, std::uint32_t tint) {
    HeadlessRenderBackend::DrawTexturedRect(texture, x, y, width, height, tint);
    if (!Gl() || !HasDevice() || width <= 0 || height <= 0)
        return;
    const Target target = CurrentTarget();
    if (target.mWidth <= 0 || target.mHeight <= 0)
        return;
    const GlProgram::Program& program = mPrograms.Get(GlProgram::kTextured);
    if (program.mName == 0)
        return;
    BindTarget();
    // The quad is placed in the whole target and clipped to the viewport.
    const RenderBackendViewport viewport = GetViewport();
    glViewport(0, 0, target.mWidth, target.mHeight);
    glScissor(viewport.mX, viewport.mY, viewport.mWidth, viewport.mHeight);
    glEnable(GL_SCISSOR_TEST);
    ApplyStates(true);
    const float left = 2.0f * static_cast<float>(x) / static_cast<float>(target.mWidth) - 1.0f;
    const float right = 2.0f * static_cast<float>(x + width) / static_cast<float>(target.mWidth) - 1.0f;
    const float top = 1.0f - 2.0f * static_cast<float>(y) / static_cast<float>(target.mHeight);
    const float bottom = 1.0f - 2.0f * static_cast<float>(y + height) / static_cast<float>(target.mHeight);
    // Position (3) and texture coordinates (2) of the strip's four corners.
    const float vertices[kQuadStripFloats] = {left, top,    0, 0, 0, right, top,    0, 1, 0,
                                              left, bottom, 0, 0, 1, right, bottom, 0, 1, 1};
    BindQuadStrip(vertices);
    glVertexAttrib1f(eRenderMeshAlpha, 1.0f);
    glUseProgram(program.mName);
    const GlProgram::Locations& at = program.mLocations;
    static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glUniformMatrix4fv(at.mWorld, 1, GL_FALSE, kIdentity);
    glUniformMatrix4fv(at.mViewProjection, 1, GL_FALSE, kIdentity);
    glUniformMatrix4fv(at.mTextureTransform, 1, GL_FALSE, kIdentity);
    float color[4];
    Unpack(tint, color);
    glUniform4fv(at.mMaterialColor, 1, color);
    SetAlphaTest(at);
    // Nearest texels, as the headless device draws them.
    glActiveTexture(GL_TEXTURE0);
    const auto found = mGlTextures.find(texture);
    glBindTexture(GL_TEXTURE_2D, found != mGlTextures.end() ? found->second.mName : mWhiteTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void GlRenderBackend::GradeColors(const RenderColorGrade& grade, std::int32_t x, std::int32_t y, std::int32_t width,
                                  std::int32_t height) {
    HeadlessRenderBackend::GradeColors(grade, x, y, width, height);
    if (!Gl() || !HasDevice() || (!grade.mbLevels && !grade.mbTint))
        return;
    const Target target = CurrentTarget();
    const std::int32_t left = std::clamp(x, 0, target.mWidth);
    const std::int32_t top = std::clamp(y, 0, target.mHeight);
    const std::int32_t right = std::clamp(x + std::max(width, 0), left, target.mWidth);
    const std::int32_t bottom = std::clamp(y + std::max(height, 0), top, target.mHeight);
    if (right <= left || bottom <= top)
        return;
    const GlProgram::Program& program = mPrograms.Get(GlProgram::kGrade);
    if (program.mName == 0)
        return;
    const std::int32_t w = right - left;
    const std::int32_t h = bottom - top;
    // The rectangle is read from a copy: a program cannot sample the picture it writes.
    if (mGradeWidth != w || mGradeHeight != h) {
        if (mGradeTexture == 0)
            glGenTextures(1, &mGradeTexture);
        glBindTexture(GL_TEXTURE_2D, mGradeTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        mGradeWidth = w;
        mGradeHeight = h;
    }
    BindTarget();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mGradeTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, left, top, w, h);
    glViewport(left, top, w, h);
    GlProgram::SetWholeTargetPassState();
    // The copy keeps the framebuffer's rows, so the quad maps it back texel for pixel.
    const float vertices[kQuadStripFloats] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, -1, 1, 0, 0, 1, 1, 1, 0, 1, 1};
    BindQuadStrip(vertices);
    glUseProgram(program.mName);
    const GlProgram::Locations& at = program.mLocations;
    glUniform4f(at.mLevels, grade.mBlack, grade.mWhite, grade.mIntensity, grade.mbLevels ? 1.0f : 0.0f);
    glUniform4fv(at.mSaturation, 1, grade.mSaturation);
    glUniform4f(at.mTint, grade.mTint[0], grade.mTint[1], grade.mTint[2],
                grade.mbTint ? std::clamp(grade.mTintOpacity, 0.0f, 1.0f) : 0.0f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

RenderResult GlRenderBackend::Present() {
    const RenderResult result = HeadlessRenderBackend::Present();
    if (result != eRenderOk || !Gl() || !mpContext->HasWindow() || mBackFramebuffer == 0)
        return result;
    std::int32_t width = 0;
    std::int32_t height = 0;
    mpContext->GetDrawableSize(&width, &height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mBackFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The picture keeps its shape between black bars (the window system maps the pointer through
    // the same rectangle). GL's rows count from the bottom; the framebuffer keeps rows top first.
    const WindowRect shown = FitPictureRect(width, height, mBackWidth, mBackHeight);
    const bool same = shown.Width() == mBackWidth && shown.Height() == mBackHeight;
    glBlitFramebuffer(0, 0, mBackWidth, mBackHeight, shown.mLeft, height - shown.mTop, shown.mRight,
                      height - shown.mBottom, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    mpContext->Swap();
    return result;
}

bool GlRenderBackend::ReadTarget(std::vector<std::uint32_t>* pixels, std::int32_t* width, std::int32_t* height) {
    if (pixels == nullptr || mBackFramebuffer == 0)
        return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mBackFramebuffer);
    pixels->assign(static_cast<std::size_t>(mBackWidth) * static_cast<std::size_t>(mBackHeight), 0);
    // B, G, R, A bytes are one little-endian ARGB word.
    glReadPixels(0, 0, mBackWidth, mBackHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels->data());
    if (width != nullptr)
        *width = mBackWidth;
    if (height != nullptr)
        *height = mBackHeight;
    return true;
}

bool GlRenderBackend::ReadBackBuffer(std::vector<std::uint32_t>* pixels, std::int32_t* width, std::int32_t* height) {
    if (!Gl() || !HasDevice())
        return HeadlessRenderBackend::ReadBackBuffer(pixels, width, height);
    return ReadTarget(pixels, width, height);
}

bool GlRenderBackend::GetFrontBufferData(std::vector<std::uint32_t>* pixels, std::int32_t* width,
                                         std::int32_t* height) {
    if (!Gl() || !HasDevice())
        return HeadlessRenderBackend::GetFrontBufferData(pixels, width, height);
    return ReadTarget(pixels, width, height);
}
