#include "media/MoviePlayer.h"

#include "app/DefaultPropertyFile.h"
#include "core/Console.h"
#include "core/memory/EngineHeap.h"
#include "files/FileInterface.h"
#include "media/FfmpegMovieDecoder.h"
#include "media/MovieMemory.h"
#include "media/SoundSystem.h"
#include "mesh/RenderObject_Mesh.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/Method1.h"
#include "platform/Clock.h"
#include "playback/PlaybackController.h"
#include "render/RenderDevice.h"
#include "renderframe/RenderScenes.h"
#include "renderframe/ScreenDrawing.h"
#include "resources/FileSysBase.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// A file of the engine's file system as a movie's bytes; the file goes back to the file system
// with the source.
class FileMovieSource final : public MovieSource {
public:
    explicit FileMovieSource(FileInterface* file) : mpFile(file) {}
    ~FileMovieSource() override { FileSysBase::CloseFileGlobal(mpFile); }
    FileMovieSource(const FileMovieSource&) = delete;
    FileMovieSource& operator=(const FileMovieSource&) = delete;

    int Read(std::uint8_t* buffer, int count) override {
        return count < 0 ? -1 : static_cast<int>(mpFile->Read(buffer, static_cast<std::uint32_t>(count)));
    }
    std::int64_t Seek(std::int64_t offset, int origin) override {
        const std::int64_t size = GetSize();
        std::int64_t base = 0;
        if (origin == SEEK_CUR)
            base = mpFile->Tell();
        else if (origin == SEEK_END)
            base = size;
        else if (origin != SEEK_SET)
            return -1;
        if (offset < -base || offset > size - base)
            return -1;
        const std::uint32_t position =
            mpFile->Seek(static_cast<std::int32_t>(base + offset), FileInterface::kSeekBegin);
        return position == FileInterface::kInvalidPosition ? -1 : static_cast<std::int64_t>(position);
    }
    std::int64_t GetSize() override { return mpFile->GetSize(); }

private:
    FileInterface* mpFile;
};

struct PlayerSettings {
    MovieDecoderFactory mFactory = &FfmpegMovieDecoder::Create;
    Clock* mpClock = nullptr;
};

PlayerSettings& Settings() {
    static PlayerSettings sSettings;
    return sSettings;
}

PropertySet* RuntimePropsOf(const Ptr<Agent>& agent) {
    return agent ? agent->GetRuntimeProperties() : nullptr;
}

std::uint8_t ClampByte(std::int32_t value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// One limited-range BT.601 sample (what the decoders write) as an ARGB word.
std::uint32_t YCbCrToArgb(std::int32_t y, std::int32_t cb, std::int32_t cr, std::uint32_t alpha) {
    const std::int32_t c = 298 * (y - 16) + 128;
    const std::int32_t d = cb - 128;
    const std::int32_t e = cr - 128;
    const std::uint32_t r = ClampByte((c + 409 * e) >> 8);
    const std::uint32_t g = ClampByte((c - 100 * d - 208 * e) >> 8);
    const std::uint32_t b = ClampByte((c + 516 * d) >> 8);
    return (alpha << 24) | (r << 16) | (g << 8) | b;
}

RenderObject_Mesh* MeshOf(const Ptr<Agent>& agent) {
    Node* node = agent ? agent->GetNode() : nullptr;
    return node != nullptr ? node->GetObjData<RenderObject_Mesh>(Symbol(), false) : nullptr;
}

} // namespace

LinkedList<MoviePlayer, 0>& MoviePlayer::AllPlayers() {
    static LinkedList<MoviePlayer, 0> sList;
    return sList;
}

void* MoviePlayer::operator new(std::size_t size) noexcept {
    return EngineHeap::Alloc(size);
}

void MoviePlayer::operator delete(void* memory) noexcept {
    EngineHeap::Free(memory);
}

MoviePlayer::MoviePlayer() {
    AllPlayers().AddTail(this);
}

MoviePlayer::MoviePlayer(const MoviePlayer& other)
    : ListNode<MoviePlayer, 0>(), mpAgent(other.mpAgent), mMovieName(other.mMovieName),
      mTextureName(other.mTextureName), mbLooping(other.mbLooping), mbPlaying(other.mbPlaying),
      mbNeedsOpen(!other.mMovieName.empty()), mVolumeScale(other.mVolumeScale), mpController(other.mpController) {
    AllPlayers().AddTail(this);
}

MoviePlayer::~MoviePlayer() {
    Close();
    UnbindTexture();
    if (PropertySet* props = RuntimePropsOf(mpAgent))
        props->RemoveCallbacksForOwner(this);
    AllPlayers().Remove(this);
}

void MoviePlayer::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<MoviePlayer> b(description);
    b.Member<&MoviePlayer::mpAgent>("mpAgent");
}

void MoviePlayer::AddModuleKeys(PropertySet& file) {
    file.SetKeyValue(Symbol(kMovieNameKey), String(), true);
    file.SetKeyValue(Symbol(kTextureNameKey), String(), true);
    file.SetKeyValue(Symbol(kLoopingKey), false, true);
    file.SetKeyValue(Symbol(kPlayingKey), false, true);
    file.SetKeyValue(Symbol(kVolumeScaleKey), kDefaultVolumeScale, true);
}

bool MoviePlayer::WriteModuleProperties() {
    return WriteDefaultPropertyFile(FileSysBase::kRootGameData, "game data folder", String(kModulePropertyFolder),
                                    kModuleFile, [](PropertySet& set) {
                                        AddModuleKeys(set);
                                        set.mPropertyFlags.Set(PropertySet::kFlagLoadedFromFile);
                                    });
}

void MoviePlayer::AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile) {
    if (!AgentHasModule(agent.Get(), moduleFile))
        return;
    auto* player = new MoviePlayer();
    if (player == nullptr)
        return;
    player->SetAgent(agent);
    if (agent->GetNode()->AddObjData(player, Symbol()) == nullptr)
        delete player;
}

void MoviePlayer::SetAgent(const Ptr<Agent>& agent) {
    if (PropertySet* old = RuntimePropsOf(mpAgent))
        old->RemoveCallbacksForOwner(this);
    mpAgent = agent;
    PropertySet* props = RuntimePropsOf(agent);
    if (props == nullptr)
        return;
    props->AddKeyCallback(Symbol(kMovieNameKey), new Method1<MoviePlayer, String>(this, &MoviePlayer::SetMovieName));
    props->AddKeyCallback(Symbol(kTextureNameKey),
                          new Method1<MoviePlayer, String>(this, &MoviePlayer::SetTextureName));
    props->AddKeyCallback(Symbol(kLoopingKey), new Method1<MoviePlayer, bool>(this, &MoviePlayer::SetLooping));
    props->AddKeyCallback(Symbol(kPlayingKey), new Method1<MoviePlayer, bool>(this, &MoviePlayer::SetPlaying));
    props->AddKeyCallback(Symbol(kVolumeScaleKey), new Method1<MoviePlayer, float>(this, &MoviePlayer::SetVolumeScale));
    props->CallCallbacksForOwner(this);
}

void MoviePlayer::SetMovieName(String name) {
    if (!name.empty()) {
        String resolved = name;
        FileSysBase* files = FileSysBase::Get();
        if (files != nullptr && files->CanResolvePath(&resolved)) {
            if (name != mMovieName) {
                mMovieName = name;
                mbNeedsOpen = true;
                mbFrameReady = false;
            }
            return;
        }
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Failed to set movie \"%s\".\n", name.c_str());
    }
    mbNeedsOpen = false;
    mbFrameReady = false;
    mMovieName = String();
    Close();
}

void MoviePlayer::SetTextureName(String name) {
    if (name == mTextureName)
        return;
    UnbindTexture();
    BindTexture(name);
    mTextureName = name;
}

void MoviePlayer::BindTexture(const String& name) {
    if (name.empty())
        return;
    if (RenderObject_Mesh* mesh = MeshOf(mpAgent)) {
        if (RenderObject_Mesh::TextureInstance* instance = mesh->FindTextureInstance(Symbol(name)))
            instance->mpMoviePlayer = this;
    }
}

void MoviePlayer::UnbindTexture() {
    // Looked up rather than remembered: the mesh may have rebuilt its texture entries since.
    RenderObject_Mesh* mesh = MeshOf(mpAgent);
    if (mesh == nullptr)
        return;
    for (RenderObject_Mesh::TextureInstance& instance : mesh->mTextureInstances) {
        if (instance.mpMoviePlayer == this)
            instance.mpMoviePlayer = nullptr;
    }
}

void MoviePlayer::SetLooping(bool looping) {
    mbLooping = looping;
    if (mpDecoder)
        mpDecoder->SetLooping(looping);
}

void MoviePlayer::SetPlaying(bool playing) {
    mbPlaying = playing;
    if (mpDecoder)
        mpDecoder->Pause(!playing);
}

void MoviePlayer::SetVolumeScale(float scale) {
    mVolumeScale = scale;
}

void MoviePlayer::SetController(const Ptr<PlaybackController>& controller) {
    mpController = controller;
}

void MoviePlayer::Close() {
    if (!mpDecoder)
        return;
    // The decoder first: its working memory may lie in the reservation.
    mpDecoder.reset();
    for (auto& slot : mTextures) {
        for (Z4Texture& texture : slot)
            texture.ReleaseData();
    }
    mFrameBuffers = MovieFrameBuffers();
    mPicture.ReleaseData();
    mbPictureReady = false;
    if (mbHoldsReservation)
        MovieMemory::Release();
    mbHoldsReservation = false;
}

bool MoviePlayer::Open() {
    Close();
    mbHoldsReservation = MovieMemory::Reserve();
    mbDecodeErrorReported = false;
    PlayerSettings& settings = Settings();
    Clock& clock = settings.mpClock != nullptr ? *settings.mpClock : Clock::Get();
    FileSysBase* files = FileSysBase::Get();
    FileInterface* file = files != nullptr ? files->OpenFile(mMovieName, FileInterface::kModeRead) : nullptr;
    if (file != nullptr && settings.mFactory)
        mpDecoder = settings.mFactory(std::make_unique<FileMovieSource>(file), mMovieName, clock);
    else if (file != nullptr)
        FileSysBase::CloseFileGlobal(file);
    if (!mpDecoder) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Failed to open movie \"%s\".\n", mMovieName.c_str());
        if (mbHoldsReservation)
            MovieMemory::Release();
        mbHoldsReservation = false;
        StopPlaying();
        return false;
    }

    MovieFrameBuffers& buffers = mFrameBuffers;
    mpDecoder->GetFrameBuffersInfo(&buffers);
    if (buffers.mSlotCount > MovieFrameBuffers::kMaxSlots)
        buffers.mSlotCount = MovieFrameBuffers::kMaxSlots;
    for (int slot = 0; slot < buffers.mSlotCount; ++slot) {
        for (int plane = 0; plane < MovieFrameBuffers::ePlaneCount; ++plane) {
            MovieFrameBuffers::Plane& record = buffers.mSlots[slot][plane];
            if (!record.mbAllocate)
                continue;
            void* bits = nullptr;
            std::int32_t pitch = 0;
            // Without a device the planes stay unmade: the movie still runs and keeps its time.
            if (mTextures[slot][plane].CreateLockable(buffers.GetPlaneWidth(plane), buffers.GetPlaneHeight(plane),
                                                      &bits, &pitch)) {
                record.mpBuffer = static_cast<std::uint8_t*>(bits);
                record.mPitch = pitch;
            }
        }
    }
    mpDecoder->RegisterFrameBuffers(&buffers);
    mpDecoder->SetLooping(mbLooping);
    mpDecoder->Pause(!mbPlaying);
    return true;
}

void MoviePlayer::StopPlaying() {
    mbPlaying = false;
    if (mpDecoder)
        mpDecoder->Pause(true);
    if (PropertySet* props = RuntimePropsOf(mpAgent))
        props->SetKeyValue(Symbol(kPlayingKey), false, true);
}

std::int32_t MoviePlayer::ComputeVolume(float scale) {
    const double volume = static_cast<double>(SoundSystem::GetVolumeFactor(SoundSystem::eFactorSfx)) *
                          static_cast<double>(scale) * 32768.0;
    // Not above 0 (NaN included) is silence.
    if (!(volume > 0.0))
        return 0;
    if (volume >= static_cast<double>(kFullVolume))
        return kFullVolume;
    return static_cast<std::int32_t>(volume);
}

void MoviePlayer::Update() {
    // The mesh may have made its texture entries anew (a new mesh, a reload) since the name was
    // bound.
    if (!mTextureName.empty())
        BindTexture(mTextureName);
    if (mbNeedsOpen && mbPlaying) {
        mbNeedsOpen = false;
        if (!Open())
            return;
    }
    if (!mpDecoder)
        return;
    mpDecoder->SetVolume(0, ComputeVolume(mVolumeScale));
    DecodeFrame();
}

bool MoviePlayer::LockPlanes() {
    for (int slot = 0; slot < mFrameBuffers.mSlotCount; ++slot) {
        for (int plane = 0; plane < MovieFrameBuffers::ePlaneCount; ++plane) {
            MovieFrameBuffers::Plane& record = mFrameBuffers.mSlots[slot][plane];
            if (!record.mbAllocate || record.mpBuffer == nullptr)
                continue;
            void* bits = nullptr;
            std::int32_t pitch = 0;
            if (!mTextures[slot][plane].Lock(0, &bits, &pitch)) {
                record.mpBuffer = nullptr;
                continue;
            }
            record.mpBuffer = static_cast<std::uint8_t*>(bits);
            record.mPitch = pitch;
        }
    }
    return true;
}

void MoviePlayer::UnlockPlanes() {
    for (int slot = 0; slot < mFrameBuffers.mSlotCount; ++slot) {
        for (int plane = 0; plane < MovieFrameBuffers::ePlaneCount; ++plane) {
            if (mFrameBuffers.mSlots[slot][plane].mpBuffer != nullptr)
                mTextures[slot][plane].Unlock(0);
        }
    }
}

void MoviePlayer::DecodeFrame() {
    MovieDecoder& decoder = *mpDecoder;
    if (decoder.Wait())
        return;
    LockPlanes();
    decoder.DoFrame();
    bool readError = decoder.HasReadError();
    while (!readError && decoder.ShouldSkip()) {
        decoder.NextFrame();
        readError = decoder.HasReadError();
        if (!readError) {
            decoder.DoFrame();
            readError = decoder.HasReadError();
        }
    }
    if (!readError)
        UpdatePicture();
    UnlockPlanes();
    if (readError) {
        // A damaged movie stops where it is; the frame it shows (if any) stays.
        if (!mbDecodeErrorReported)
            ConsoleLog(ConsoleLevel::kMessage, nullptr, "Failed to decode movie \"%s\".\n", mMovieName.c_str());
        mbDecodeErrorReported = true;
        StopPlaying();
        return;
    }
    if (decoder.GetCurrentFrame() == decoder.GetFrameCount() && !mbLooping)
        StopPlaying();
    decoder.NextFrame();
    if (!decoder.HasReadError() && decoder.GetCurrentFrame() > 0)
        mbFrameReady = true;
}

void MoviePlayer::UpdatePicture() {
    const MovieFrameBuffers& buffers = mFrameBuffers;
    const int slot = buffers.mCurrentSlot;
    if (slot < 0 || slot >= buffers.mSlotCount)
        return;
    const auto& planes = buffers.mSlots[slot];
    const std::int32_t width = buffers.mLumaWidth;
    const std::int32_t height = buffers.mLumaHeight;
    const std::int32_t chromaWidth = buffers.mChromaWidth;
    const std::int32_t chromaHeight = buffers.mChromaHeight;
    using Planes = MovieFrameBuffers;
    const auto& y = planes[Planes::ePlaneY];
    const auto& cr = planes[Planes::ePlaneCr];
    const auto& cb = planes[Planes::ePlaneCb];
    const auto& a = planes[Planes::ePlaneA];
    // Planes the device could not make (or lock) leave the last picture as it was.
    if (width <= 0 || height <= 0 || chromaWidth <= 0 || chromaHeight <= 0 || y.mpBuffer == nullptr ||
        cr.mpBuffer == nullptr || cb.mpBuffer == nullptr || y.mPitch < width || cr.mPitch < chromaWidth ||
        cb.mPitch < chromaWidth)
        return;
    const bool alpha = a.mbAllocate && a.mpBuffer != nullptr && a.mPitch >= width;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::int32_t row = 0; row < height; ++row) {
        const std::int32_t chromaRow = static_cast<std::int32_t>(std::int64_t{row} * chromaHeight / height);
        const std::uint8_t* luma = y.mpBuffer + static_cast<std::size_t>(row) * static_cast<std::size_t>(y.mPitch);
        const std::uint8_t* red =
            cr.mpBuffer + static_cast<std::size_t>(chromaRow) * static_cast<std::size_t>(cr.mPitch);
        const std::uint8_t* blue =
            cb.mpBuffer + static_cast<std::size_t>(chromaRow) * static_cast<std::size_t>(cb.mPitch);
        const std::uint8_t* opacity =
            alpha ? a.mpBuffer + static_cast<std::size_t>(row) * static_cast<std::size_t>(a.mPitch) : nullptr;
        std::uint32_t* out = pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
        for (std::int32_t column = 0; column < width; ++column) {
            const std::int32_t chroma = static_cast<std::int32_t>(std::int64_t{column} * chromaWidth / width);
            out[column] = YCbCrToArgb(luma[column], blue[chroma], red[chroma], alpha ? opacity[column] : 255u);
        }
    }
    mbPictureReady = mPicture.UpdatePixels(width, height, pixels.data(), alpha);
}

void MoviePlayer::DrawFullscreenMovies() {
    for (MoviePlayer* player = AllPlayers().GetHead(); player != nullptr; player = AllPlayers().Next(player)) {
        if (player->IsFullscreen())
            DrawFullscreenTexture(&player->mPicture, Color(1.0f, 1.0f, 1.0f, 1.0f),
                                  player->mPicture.mD3DFormat == eRenderFormatA8R8G8B8);
    }
}

void MoviePlayer::RenderScenesAndFullscreenMovies() {
    RenderFrameScenes();
    if (RenderDevice::BeginScene()) {
        DrawFullscreenMovies();
        RenderDevice::EndScene();
    }
}

void MoviePlayer::UpdateAll() {
    for (MoviePlayer* player = AllPlayers().GetHead(); player != nullptr;) {
        MoviePlayer* next = AllPlayers().Next(player);
        player->Update();
        player = next;
    }
}

void MoviePlayer::PauseAll(bool pause) {
    for (MoviePlayer* player = AllPlayers().GetHead(); player != nullptr; player = AllPlayers().Next(player)) {
        if (player->mpDecoder)
            player->mpDecoder->Pause(pause || !player->mbPlaying);
    }
}

void MoviePlayer::ReleaseIdle() {
    for (MoviePlayer* player = AllPlayers().GetHead(); player != nullptr; player = AllPlayers().Next(player)) {
        MovieDecoder* decoder = player->mpDecoder.get();
        if (decoder == nullptr || player->mbPlaying)
            continue;
        const std::int32_t frame = decoder->GetCurrentFrame();
        if (frame != 0 && (frame != decoder->GetFrameCount() || player->mbLooping))
            continue;
        player->Close();
        player->mbNeedsOpen = true;
        player->mbFrameReady = false;
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Releasing movie %s\n", player->mMovieName.c_str());
    }
}

Z4Texture* MoviePlayer::PlaneTexture(int plane) {
    if (!mpDecoder)
        return nullptr;
    const int slot = mFrameBuffers.mCurrentSlot;
    if (slot < 0 || slot >= mFrameBuffers.mSlotCount || !mFrameBuffers.mSlots[slot][plane].mbAllocate)
        return nullptr;
    return &mTextures[slot][plane];
}

void MoviePlayer::SetDecoderFactory(MovieDecoderFactory factory) {
    Settings().mFactory = factory ? std::move(factory) : MovieDecoderFactory(&FfmpegMovieDecoder::Create);
}

void MoviePlayer::SetClock(Clock* clock) {
    Settings().mpClock = clock;
}
