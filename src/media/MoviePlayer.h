#pragma once

#include "containers/Ptr.h"
#include "core/LinkedList.h"
#include "core/String.h"
#include "media/MovieDecoder.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "propertyset/PropertySet.h"
#include "render/Z4Texture.h"
#include "resources/Handle.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class Agent;
class Clock;
class PlaybackController;

// The movie-player module's record: a movie that plays on an agent, driven only by five keys of
// the agent's runtime set ("Movie name", "Movie texture name", "Movie looping", "Movie
// playing", "Movie volume scale"). A named movie opens in the first update while it plays;
// each update then decodes the frame that is due into one of two slots of 8-bit plane
// textures (Y, cR, cB, and A when the movie has alpha), which the renderer reads through
// GetYTexture and its siblings while HasFrame. A movie that is not looping sets "Movie
// playing" false at its last frame and stays open there.
//
// Failures are console lines: "Failed to set movie \"<n>\"." for a name no mounted folder
// holds (the player is cleared), "Failed to open movie \"<n>\"." for bytes no decoder plays
// ("Movie playing" becomes false and the movie is not tried again until a script plays it),
// "Failed to decode movie \"<n>\"." for a movie that turns out damaged while it plays (it
// stops where it is).
//
// Every player is on AllPlayers in creation order. Records come from the engine heap and live
// on the agent's node as object data under the empty Symbol. Main thread only.
class MoviePlayer : public ListNode<MoviePlayer, 0> {
public:
    static constexpr const char* kModuleFile = "module_movieplayer.prop";
    static constexpr const char* kMovieNameKey = "Movie name";
    static constexpr const char* kTextureNameKey = "Movie texture name";
    static constexpr const char* kLoopingKey = "Movie looping";
    static constexpr const char* kPlayingKey = "Movie playing";
    static constexpr const char* kVolumeScaleKey = "Movie volume scale";
    static constexpr float kDefaultVolumeScale = 2.0f;
    // The decoders' full volume.
    static constexpr std::int32_t kFullVolume = 65536;

    MoviePlayer();
    // The agent, names, flags, volume scale and controller; the copy has no open movie and
    // opens its own when it next plays. It joins the list but binds no keys.
    MoviePlayer(const MoviePlayer& other);
    MoviePlayer& operator=(const MoviePlayer&) = delete;
    // Closes the movie, unbinds the mesh texture and the agent's keys, leaves the list.
    ~MoviePlayer();

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;
    static void* operator new(std::size_t, void* memory) noexcept { return memory; }
    static void operator delete(void*, void*) noexcept {}

    static void RegisterMetaClass(MetaClassDescription* description);
    // The module file's five keys with their defaults, in the file's order.
    static void AddModuleKeys(PropertySet& file);
    // Writes kModuleFile with its defaults under the game data folder ("Properties\\Modules\\"),
    // read-only afterwards. False, with one console line, when it cannot be written.
    static bool WriteModuleProperties();
    // The module's attach step: a player bound to the agent on its node when the agent's
    // runtime set inherits the module file.
    static void AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile);

    // Binds the five keys of the agent's runtime set and takes their current values at once.
    void SetAgent(const Ptr<Agent>& agent);
    // The key callbacks.
    void SetMovieName(String name);
    void SetTextureName(String name);
    void SetLooping(bool looping);
    void SetPlaying(bool playing);
    void SetVolumeScale(float scale);
    // Held for a chore; the player does not read it.
    void SetController(const Ptr<PlaybackController>& controller);

    // Closes the open movie, drops the plane textures' data and the memory reservation.
    void Close();
    // The per-frame step: open when asked, set the volume, decode what is due.
    void Update();
    static void UpdateAll();
    // Window activation: pauses every open movie, or resumes those that play.
    static void PauseAll(bool pause);
    // Before a memory reclaim: closes every open movie that is not playing and stands at its
    // start, or at its end without looping; it reopens when played again. One console line
    // "Releasing movie <n>" each.
    static void ReleaseIdle();

    bool IsOpen() const { return mpDecoder != nullptr; }
    // An open movie with a decoded frame.
    bool HasFrame() const { return mpDecoder != nullptr && mbFrameReady; }
    // The planes of the slot that holds the current frame (A: null without alpha).
    Z4Texture* GetYTexture() { return PlaneTexture(MovieFrameBuffers::ePlaneY); }
    Z4Texture* GetCrTexture() { return PlaneTexture(MovieFrameBuffers::ePlaneCr); }
    Z4Texture* GetCbTexture() { return PlaneTexture(MovieFrameBuffers::ePlaneCb); }
    Z4Texture* GetATexture() { return PlaneTexture(MovieFrameBuffers::ePlaneA); }
    // The current frame as one 32-bit ARGB picture, made from the planes each time a frame is
    // decoded (limited-range BT.601; alpha from the A plane, else opaque): what the movie effect
    // of a mesh and the full-screen draw show. Null while there is no frame or no device.
    Z4Texture* GetPictureTexture() { return HasFrame() && mbPictureReady ? &mPicture : nullptr; }
    // A movie that plays with no "Movie texture name" shows over the whole screen while it
    // plays and has a frame.
    bool IsFullscreen() const { return mbPlaying && mTextureName.empty() && HasFrame() && mbPictureReady; }
    // Draws every full-screen movie's picture over the back buffer, in list order (the render
    // step's, after the scenes).
    static void DrawFullscreenMovies();
    // The frame's render step: the scenes (RenderFrameScenes), then the full-screen movies,
    // which cover them; the letterbox bars and the cursor come after.
    static void RenderScenesAndFullscreenMovies();
    MovieDecoder* GetDecoder() const { return mpDecoder.get(); }

    // The volume the decoder gets: trunc(sfx player volume x sfx mixing level x sfx scene level
    // x scale x 32768), within 0 to kFullVolume.
    static std::int32_t ComputeVolume(float scale);

    // What opens movies (default: FFmpeg) and the clock that paces them (null: the engine's).
    // For tests and tools; set before movies open.
    static void SetDecoderFactory(MovieDecoderFactory factory);
    static void SetClock(Clock* clock);

    static LinkedList<MoviePlayer, 0>& AllPlayers();

    Ptr<Agent> mpAgent;
    String mMovieName;
    String mTextureName;
    MovieFrameBuffers mFrameBuffers;
    Z4Texture mTextures[MovieFrameBuffers::kMaxSlots][MovieFrameBuffers::ePlaneCount];
    bool mbFrameReady = false;
    bool mbLooping = false;
    bool mbPlaying = false;
    bool mbNeedsOpen = false;
    float mVolumeScale = kDefaultVolumeScale;
    Ptr<PlaybackController> mpController;
    Z4Texture mPicture;
    bool mbPictureReady = false;

private:
    // Opens the movie (step one of Update); false when it did not open.
    bool Open();
    void DecodeFrame();
    bool LockPlanes();
    void UnlockPlanes();
    // Converts the current slot's planes (still locked) into mPicture.
    void UpdatePicture();
    void StopPlaying();
    Z4Texture* PlaneTexture(int plane);
    // Points the agent mesh's texture of that name at this player (or, null, unbinds it).
    void BindTexture(const String& name);
    void UnbindTexture();

    std::unique_ptr<MovieDecoder> mpDecoder;
    // A memory reservation is held while the movie is open.
    bool mbHoldsReservation = false;
    bool mbDecodeErrorReported = false;
};
META_TYPE_NAME(MoviePlayer, "class MoviePlayer");
