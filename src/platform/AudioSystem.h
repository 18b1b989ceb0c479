#pragma once

#include "platform/AudioDecoder.h"
#include "platform/AudioMemory.h"
#include "platform/AudioTypes.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AudioCapture;
class Clock;
class SdlAudioOutput;

// The engine's sound library: our own mixer with channel groups. A system owns sounds (whole
// in memory or streamed, decoded by AudioDecoder through file callbacks), channel groups under
// one master group, and channels that play sounds. The mix goes to an SDL2 audio device, mixed
// on SDL's audio thread, or to the null output, mixed on the engine's thread by update() up to
// the time of a clock (a manual one in tests: deterministic).
//
// Threads: every call may come from any thread; one lock guards the system. Channel and
// system callbacks run from update() on its caller's thread with that lock free, so they may
// call back in. File callbacks of streams run under the lock (on the audio thread with the SDL
// output): they must not call into the system. Lock order: the caller's locks, then the
// system's, then whatever the file callbacks take.
namespace Audio {

struct ChannelSlot;
class AudioReverb;
class ChannelGroup;

// How much the library says on the debug output beyond its failure lines, which it always
// writes: kept for callers that set it around their set-up and updates; nothing reads it yet.
Result Debug_SetLevel(int level);
int Debug_GetLevel();
class Sound;

// A channel: a handle that stays safe after the channel ends (every call then answers
// eErrInvalidHandle). A default-constructed channel is null.
class Channel {
public:
    Channel() = default;
    bool IsNull() const { return mpSystem == nullptr; }
    bool operator==(const Channel& other) const = default;

    Result isPlaying(bool* playing) const;
    Result stop();
    Result setPaused(bool paused);
    Result getPaused(bool* paused) const;
    Result setVolume(float volume); // 0 (silent) and up; not clamped above 1
    Result getVolume(float* volume) const;
    Result setFrequency(float frequency); // samples per second; 0 holds the position
    Result getFrequency(float* frequency) const;
    Result setLoopCount(int count); // -1 for ever, 0 once, n: n more times (loop-normal sounds)
    Result getLoopCount(int* count) const;
    Result setChannelGroup(ChannelGroup* group); // null: the master group
    Result getChannelGroup(ChannelGroup** group) const;
    Result setReverbProperties(const ChannelReverbProperties* properties);
    Result getReverbProperties(ChannelReverbProperties* properties) const;
    Result getPosition(uint32_t* position, TimeUnit unit) const;
    Result setPosition(uint32_t position, TimeUnit unit);
    Result getCurrentSound(Sound** sound) const;
    Result setCallback(ChannelCallback callback); // null removes it
    Result setUserData(void* userData);
    Result getUserData(void** userData) const;
    Result isVirtual(bool* isVirtual) const;
    // 0 (most important) to 256 (least); System::kDefaultPriority to begin with. Decides, before
    // audibility, which channels stay real when more play than there are real channels.
    Result setPriority(int priority);
    Result getPriority(int* priority) const;

private:
    friend class System;
    Channel(System* system, uint32_t id) : mpSystem(system), mId(id) {}

    System* mpSystem = nullptr;
    uint32_t mId = 0;
};

class ChannelGroup {
public:
    ChannelGroup(const ChannelGroup&) = delete;
    ChannelGroup& operator=(const ChannelGroup&) = delete;

    // Releases the group; its channels and child groups move to its parent. The master group
    // is released only with its system.
    Result release();
    // The group's volume scales every channel in it and in its child groups.
    Result setVolume(float volume);
    Result getVolume(float* volume) const;
    Result setMute(bool mute); // muted channels go on playing silently
    Result getMute(bool* mute) const;
    Result setPaused(bool paused); // paused channels hold their positions
    Result getPaused(bool* paused) const;
    // Makes group a child of this one (moving it from its previous parent). Refused for the
    // master group, the group itself or one of its ancestors.
    Result addGroup(ChannelGroup* group);
    Result getName(std::string* name) const;

private:
    friend class Channel;
    friend class System;
    ChannelGroup(System* system, std::string name) : mpSystem(system), mName(std::move(name)) {}

    System* mpSystem;
    std::string mName;
    float mVolume = 1.0f;
    bool mbMute = false;
    bool mbPaused = false;
    ChannelGroup* mpParent = nullptr;
};

class Sound {
public:
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Stops every channel playing the sound (without end callbacks) and frees it.
    Result release();
    Result getLength(uint32_t* length, TimeUnit unit) const;
    Result setMode(uint32_t mode); // only the loop bits change anything
    Result getMode(uint32_t* mode) const;
    Result setLoopCount(int count); // what new channels of the sound start with
    Result getLoopCount(int* count) const;
    Result getDefaults(float* frequency) const;
    Result getFormat(int* channels, bool* isStream) const;
    Result getName(std::string* name) const;

private:
    friend class Channel;
    friend class System;
    friend struct std::default_delete<Sound>;
    explicit Sound(System* system) : mpSystem(system) {}
    ~Sound();

    System* mpSystem;
    std::string mName;
    uint32_t mMode = 0;
    int mLoopCount = -1;
    float mFrequency = 0.0f;
    int mChannels = 0;
    bool mbStream = false;
    // Whole sounds: every frame, interleaved, from the memory callbacks.
    int16_t* mpData = nullptr;
    // Frames of the sound; a stream whose data ends early shrinks it when the mix finds out.
    uint64_t mFrames = 0;
    // Streams: the decoder and a window of decoded frames.
    std::unique_ptr<AudioDecoder> mpDecoder;
    int16_t* mpWindow = nullptr;
    uint32_t mWindowCapacity = 0;
    uint64_t mWindowStart = 0;
    uint32_t mWindowFrames = 0;
    uint64_t mDecoderFrame = 0;
    bool mbDecoderFailed = false;
    // A stream's first frame, kept from the window that began there: a loop's seam blends into
    // it without sending the decoder back.
    bool mbHeadKnown = false;
    float mHeadLeft = 0.0f;
    float mHeadRight = 0.0f;
};

class System {
public:
    // Channels mixed at once by default (init), and the most that init takes.
    static constexpr int kMaxRealChannels = 512;
    // Channels that may exist beyond the real ones: they go on as virtual (silent) channels.
    static constexpr int kMaxVirtualChannels = 1024;
    static constexpr int kOutputFrequency = 44100;
    static constexpr int kDefaultPriority = 128;
    static constexpr int kLowestPriority = 256;

    static constexpr uint32_t kVersion = 0x00010000;
    static constexpr uint32_t kCaptureDeviceQueueMs = 1000;

    static Result Create(System** system);

    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // Stops the output, frees every sound, group and channel, and the system itself.
    Result release();

    Result getVersion(uint32_t* version) const;

    // Before init.
    Result setOutput(OutputType output);
    Result getOutput(OutputType* output) const; // after init: the output in use
    Result setDSPBufferSize(uint32_t bufferLength, int bufferCount);
    Result getDriverCaps(int driver, uint32_t* caps) const;
    // The null output's time, counted from init (or from the next update when set later); null:
    // the installed engine clock. The clock must outlive its use and is read only by init and
    // update().
    Result setClock(Clock* clock);
    // Before init. While a capture is set, update() mixes by the clock (as the null output does)
    // and appends the mix to the capture; a sound device then plays what update() mixed, as
    // much of it as it takes (up to kCaptureDeviceQueueMs waits for it, the oldest goes first),
    // and silence when it has nothing. Null: no capture. The capture must outlive the system.
    Result setCapture(AudioCapture* capture);
    Result setCallback(SystemCallback callback);
    // The callbacks every open by name goes through; all four, or none for files on disk.
    // blockAlign is accepted for the callers' sake (reads come in the decoders' sizes).
    Result setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read, FileSeekCallback seek,
                         int blockAlign);

    // Opens the output and makes the master group. maxChannels real channels mix at once.
    Result init(int maxChannels, uint32_t flags);
    Result update();

    Result createChannelGroup(const char* name, ChannelGroup** group);
    Result getMasterChannelGroup(ChannelGroup** group);
    // The global reverb: every real channel sends into it at its own level (its reverb
    // properties' room, 0 millibels by default), and the wet signal joins the mix. A room of
    // -10000 millibels turns it off, as after init.
    Result setReverbProperties(const ReverbProperties* properties);
    Result getReverbProperties(ReverbProperties* properties) const;

    // Loads the whole sound (eModeCreateStream: streams it, as createStream). A failure answers
    // non-zero and leaves *sound null.
    Result createSound(const char* name, uint32_t mode, const CreateSoundExInfo* info, Sound** sound);
    Result createStream(const char* name, uint32_t mode, const CreateSoundExInfo* info, Sound** sound);
    // channelIndex -1 takes a free channel. Beyond the real channels (init's count) a channel is
    // virtual: it goes on silently, its position moving as if heard. A new channel is real while
    // a real channel is free. A real channel that ends or stops hands its place to the most
    // important virtual one (lowest priority number, then the loudest: channel volume x group
    // volumes, 0 while muted), which is heard from where it has got to; each update() also swaps
    // a virtual channel with a real one that it strictly beats. The callback hears of every
    // change at the next update: eChannelCallbackVirtualVoice with kVirtualVoiceBecameVirtual,
    // or kVirtualVoiceBecameReal.
    Result playSound(int channelIndex, Sound* sound, bool paused, Channel* channel);
    Result getChannelsPlaying(int* channels) const;

    // The null output's mix of the latest update: interleaved 16-bit stereo.
    Result getLastMix(std::vector<int16_t>* stereo) const;
    // Mixes frames more of 16-bit stereo into out, as an output would (benchmarks, tools).
    Result mix(int16_t* stereo, uint32_t frames);

private:
    friend class Channel;
    friend class ChannelGroup;
    friend class Sound;
    struct Event {
        uint32_t id;
        ChannelCallbackType type;
        intptr_t data1;
    };

    System();
    ~System();

    static void MixFromOutput(void* user, int16_t* stereo, uint32_t frames);
    void MixLocked(int16_t* stereo, uint32_t frames);
    // send: where the channel's reverb send goes; null while the reverb is off.
    void MixChannelLocked(ChannelSlot& slot, uint32_t id, float* accumulator, float* send, uint32_t frames);
    bool FetchFrameLocked(Sound& sound, uint64_t frame, float* left, float* right);
    // The sound's first frame without reading: false for a stream whose start was never read.
    bool HeadFrameLocked(const Sound& sound, float* left, float* right) const;
    void EndChannelLocked(ChannelSlot& slot, uint32_t id);
    void FreeSlotLocked(ChannelSlot& slot);
    float AudibilityLocked(const ChannelSlot& slot) const;
    bool OutranksLocked(const ChannelSlot& a, const ChannelSlot& b) const;
    int RealChannelsLocked() const;
    ChannelSlot* WeakestRealLocked();
    ChannelSlot* StrongestVirtualLocked();
    // Fills free real places with the most important virtual channels.
    void PromoteVirtualLocked();
    // PromoteVirtualLocked, then swaps while a virtual channel beats a real one; queues the
    // changes the owners were not told of yet.
    void RebalanceVirtualLocked();
    ChannelSlot* FindSlotLocked(uint32_t id);
    // Runs f(slot) under the lock when id names a live channel, else eErrInvalidHandle.
    template <class F> Result WithSlot(uint32_t id, F&& f);
    float EffectiveVolumeLocked(const ChannelGroup* group) const;
    bool EffectivePausedLocked(const ChannelGroup* group) const;
    bool EffectiveMuteLocked(const ChannelGroup* group) const;
    Result ReleaseSoundLocked(Sound* sound, std::vector<std::unique_ptr<AudioDecoder>>* decoders);
    void ReportMemoryFailure();

    mutable std::mutex mMutex;
    bool mbInitialized = false;
    OutputType mRequestedOutput = eOutputAuto;
    OutputType mOutput = eOutputNull;
    std::unique_ptr<SdlAudioOutput> mpSdlOutput;
    uint32_t mDspBufferLength = 1024;
    Clock* mpClock = nullptr;
    bool mbClockStarted = false;
    uint32_t mLastClockMs = 0;
    uint64_t mElapsedMs = 0;
    uint64_t mFramesMixed = 0;
    std::vector<int16_t> mLastMix;
    AudioCapture* mpCapture = nullptr;
    // With a capture: what update() mixed that the device has not played yet (interleaved).
    std::deque<int16_t> mDeviceQueue;
    std::vector<float> mAccumulator;
    SystemCallback mSystemCallback = nullptr;
    FileOpenCallback mFileOpen = nullptr;
    FileCloseCallback mFileClose = nullptr;
    FileReadCallback mFileRead = nullptr;
    FileSeekCallback mFileSeek = nullptr;
    int mMaxChannels = 0;
    std::vector<ChannelSlot> mSlots;
    std::vector<Event> mEvents;
    ChannelGroup* mpMaster = nullptr;
    std::vector<ChannelGroup*> mGroups; // master first
    std::vector<Sound*> mSounds;
    ReverbProperties mReverb;
    std::unique_ptr<AudioReverb> mpReverb;
    std::vector<float> mReverbSend; // what the channels send into the reverb, per mix chunk
    // A real channel ended or stopped since the last promotion.
    bool mbRealChannelFreed = false;
    // Slots in state ePlaying: with none, the mix and the rebalance have nothing to walk.
    int mPlayingSlots = 0;
};

} // namespace Audio
