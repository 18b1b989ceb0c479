#include "platform/AudioSystem.h"

#include "platform/AudioCapture.h"
#include "platform/AudioReverb.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/PlatformDrivers.h"
#include "platform/SdlAudioOutput.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

namespace Audio {

struct ChannelSlot {
    enum State { eFree, ePlaying, eEnding };
    State state = eFree;
    uint16_t generation = 1;
    Sound* sound = nullptr;
    ChannelGroup* group = nullptr;
    bool paused = false;
    bool isVirtual = false;
    // What the owner was last told (channels start out real): a change is reported by update().
    bool reportedVirtual = false;
    int priority = System::kDefaultPriority;
    float volume = 1.0f;
    float frequency = 0.0f;
    int loopCount = 0;
    uint32_t mode = 0;
    // Frames of the sound in 32.32 fixed point: exact for any step that the output rate divides.
    uint64_t position = 0;
    ChannelReverbProperties reverb;
    void* userData = nullptr;
    ChannelCallback callback = nullptr;
};

namespace {

constexpr uint32_t kAudioMixChunk = 1024;
constexpr uint32_t kAudioStreamWindowFrames = 4096;
// A whole sound larger than this is refused: stream it instead.
constexpr uint64_t kAudioMaxWholeBytes = 256ull << 20;
// The null output catches up at most this far; a longer stall of its clock is skipped.
constexpr uint64_t kAudioMaxCatchUpMs = 10000;
constexpr double kAudioFixedOne = 4294967296.0;

uint32_t AudioSlotId(size_t index, uint16_t generation) {
    return (static_cast<uint32_t>(generation) << 16) | static_cast<uint32_t>(index + 1);
}

int16_t AudioToSample(float value) {
    const float clamped = std::clamp(value, -32768.0f, 32767.0f);
    return static_cast<int16_t>(std::lrintf(clamped));
}

bool AudioLoops(const ChannelSlot& slot) {
    return (slot.mode & eModeLoopNormal) != 0 && slot.loopCount != 0;
}

// A channel's reverb level in the range it may take.
float AudioLevel(int millibels) {
    return static_cast<float>(std::clamp(millibels, -10000, 1000));
}

} // namespace

namespace {
std::atomic<int> gAudioDebugLevel{0};
} // namespace

Result Debug_SetLevel(int level) {
    gAudioDebugLevel = level;
    return eOk;
}

int Debug_GetLevel() {
    return gAudioDebugLevel.load();
}

// ---- Sound --------------------------------------------------------------------------------

Sound::~Sound() {
    AudioMemory::Free(mpData);
    AudioMemory::Free(mpWindow);
}

Result Sound::release() {
    System* system = mpSystem;
    std::vector<std::unique_ptr<AudioDecoder>> decoders;
    Result result;
    {
        std::lock_guard<std::mutex> lock(system->mMutex);
        result = system->ReleaseSoundLocked(this, &decoders);
    }
    // Closing a decoder closes its file through the callbacks: never under the system lock.
    decoders.clear();
    return result;
}

Result Sound::getLength(uint32_t* length, TimeUnit unit) const {
    if (!length) {
        return eErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mpSystem->mMutex);
    if (unit == eTimeUnitPcm) {
        *length = static_cast<uint32_t>(std::min<uint64_t>(mFrames, UINT32_MAX));
        return eOk;
    }
    if (unit != eTimeUnitMs) {
        return eErrInvalidParam;
    }
    const double ms = static_cast<double>(mFrames) * 1000.0 / static_cast<double>(mFrequency);
    *length = static_cast<uint32_t>(std::min(ms, 4294967295.0));
    return eOk;
}

Result Sound::setMode(uint32_t mode) {
    std::lock_guard<std::mutex> lock(mpSystem->mMutex);
    mMode = mode;
    return eOk;
}

Result Sound::getMode(uint32_t* mode) const {
    if (!mode) {
        return eErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mpSystem->mMutex);
    *mode = mMode;
    return eOk;
}

Result Sound::setLoopCount(int count) {
    if (count < -1) {
        return eErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mpSystem->mMutex);
    mLoopCount = count;
    return eOk;
}

Result Sound::getLoopCount(int* count) const {
    if (!count) {
        return eErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mpSystem->mMutex);
    *count = mLoopCount;
    return eOk;
}

Result Sound::getDefaults(float* frequency) const {
    if (!frequency) {
        return eErrInvalidParam;
    }
    *frequency = mFrequency;
    return eOk;
}

Result Sound::getFormat(int* channels, bool* isStream) const {
    if (channels) {
        *channels = mChannels;
    }
    if (isStream) {
        *isStream = mbStream;
    }
    return eOk;
}

Result Sound::getName(std::string* name) const {
    if (!name) {
        return eErrInvalidParam;
    }
    *name = mName;
    return eOk;
}

// ---- ChannelGroup -------------------------------------------------------------------------

Result ChannelGroup::release() {
    System* system = mpSystem;
    std::lock_guard<std::mutex> lock(system->mMutex);
    if (this == system->mpMaster) {
        return eErrInvalidParam;
    }
    for (ChannelGroup* group : system->mGroups) {
        if (group->mpParent == this) {
            group->mpParent = mpParent;
        }
    }
    for (ChannelSlot& slot : system->mSlots) {
        if (slot.state != ChannelSlot::eFree && slot.group == this) {
            slot.group = mpParent;
        }
    }
    std::erase(system->mGroups, this);
    delete this;
    return eOk;
}

Result ChannelGroup::setVolume(float volume) {
    if (!(volume >= 0.0f) || !std::isfinite(volume)) {
        return eErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mpSystem->mMutex);
    mVolume = volume;
    return eOk;
}

Result ChannelGroup::getVolume(float* volume) const {
    if (!volume) {
        return eErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mpSystem->mMutex);
    *volume = mVolume;
    return eOk;
}

Result ChannelGroup::setMute(bool mute) {
    std::lock_guard<std::mutex> lock(mpSystem->mMutex);
    mbMute = mute;
    return eOk;
}

Result ChannelGroup::getMute(bool* mute) const {
    if (!mute) {
        return eErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mpSystem->mMutex);
    *mute = mbMute;
    return eOk;
}

Result ChannelGroup::setPaused(bool paused) {
    std::lock_guard<std::mutex> lock(mpSystem->mMutex);
    mbPaused = paused;
    return eOk;
}

Result ChannelGroup::getPaused(bool* paused) const {
    if (!paused) {
        return eErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mpSystem->mMutex);
    *paused = mbPaused;
    return eOk;
}

Result ChannelGroup::addGroup(ChannelGroup* group) {
    if (!group || group->mpSystem != mpSystem) {
        return eErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mpSystem->mMutex);
    if (group == mpSystem->mpMaster) {
        return eErrInvalidParam;
    }
    // A group may not become its own ancestor: the volume walk up the tree must end.
    for (const ChannelGroup* up = this; up; up = up->mpParent) {
        if (up == group) {
            return eErrInvalidParam;
        }
    }
    group->mpParent = this;
    return eOk;
}

Result ChannelGroup::getName(std::string* name) const {
    if (!name) {
        return eErrInvalidParam;
    }
    *name = mName;
    return eOk;
}

// ---- Channel ------------------------------------------------------------------------------

template <class F> Result System::WithSlot(uint32_t id, F&& f) {
    std::lock_guard<std::mutex> lock(mMutex);
    ChannelSlot* slot = FindSlotLocked(id);
    if (!slot) {
        return eErrInvalidHandle;
    }
    return f(*slot);
}

#define AUDIO_CHANNEL_CALL(body)                                                                                       \
    if (!mpSystem) {                                                                                                   \
        return eErrInvalidHandle;                                                                                      \
    }                                                                                                                  \
    return mpSystem->WithSlot(mId, [&](ChannelSlot & slot) -> Result body)

Result Channel::isPlaying(bool* playing) const {
    if (!playing) {
        return eErrInvalidParam;
    }
    AUDIO_CHANNEL_CALL({
        *playing = slot.state == ChannelSlot::ePlaying;
        return eOk;
    });
}

Result Channel::stop() {
    AUDIO_CHANNEL_CALL({
        mpSystem->FreeSlotLocked(slot);
        return eOk;
    });
}

Result Channel::setPaused(bool paused) {
    AUDIO_CHANNEL_CALL({
        slot.paused = paused;
        return eOk;
    });
}

Result Channel::getPaused(bool* paused) const {
    if (!paused) {
        return eErrInvalidParam;
    }
    AUDIO_CHANNEL_CALL({
        *paused = slot.paused;
        return eOk;
    });
}

Result Channel::setVolume(float volume) {
    if (!(volume >= 0.0f) || !std::isfinite(volume)) {
        return eErrInvalidParam;
    }
    AUDIO_CHANNEL_CALL({
        slot.volume = volume;
        return eOk;
    });
}

Result Channel::getVolume(float* volume) const {
    if (!volume) {
        return eErrInvalidParam;
    }
    AUDIO_CHANNEL_CALL({
        *volume = slot.volume;
        return eOk;
    });
}

Result Channel::setFrequency(float frequency) {
    // The mixer's step must stay a sane fixed-point number.
    if (!(frequency >= 0.0f) || frequency > 1.0e6f) {
        return eErrInvalidParam;
    }
    AUDIO_CHANNEL_CALL({
        slot.frequency = frequency;
        return eOk;
    });
}

Result Channel::getFrequency(float* frequency) const {
    if (!frequency) {
        return eErrInvalidParam;
    }
    AUDIO_CHANNEL_CALL({
        *frequency = slot.frequency;
        return eOk;
    });
}

Result Channel::setLoopCount(int count) {
    if (count < -1) {
        return eErrInvalidParam;
    }
    AUDIO_CHANNEL_CALL({
        slot.loopCount = count;
        return eOk;
    });
}

Result Channel::getLoopCount(int* count) const {
    if (!count) {
        return eErrInvalidParam;
    }
    AUDIO_CHANNEL_CALL({
        *count = slot.loopCount;
        return eOk;
    });
}

Result Channel::setChannelGroup(ChannelGroup* group) {
    if (group && group->mpSystem != mpSystem) {
        return eErrInvalidParam;
    }
    AUDIO_CHANNEL_CALL({
        slot.group = group ? group : mpSystem->mpMaster;
        return eOk;
    });
}

Result Channel::getChannelGroup(ChannelGroup** group) const {
    if (!group) {
        return eErrInvalidParam;
    }
    AUDIO_CHANNEL_CALL({
        *group = slot.group;
        return eOk;
    });
}

Result Channel::setReverbProperties(const ChannelReverbProperties* properties) {
    if (!properties) {
        return eErrInvalidParam;
    }
    AUDIO_CHANNEL_CALL({
        slot.reverb = *properties;
        return eOk;
    });
}

Result Channel::getReverbProperties(ChannelReverbProperties* properties) const {
    if (!properties) {
        return eErrInvalidParam;
    }
    AUDIO_CHANNEL_CALL({
        *properties = slot.reverb;
        return eOk;
    });
}

Result Channel::getPosition(uint32_t* position, TimeUnit unit) const {
    if (!position || (unit != eTimeUnitMs && unit != eTimeUnitPcm)) {
        return eErrInvalidParam;
    }
    AUDIO_CHANNEL_CALL({
        const uint64_t frame = slot.position >> 32;
        const uint64_t value =
            unit == eTimeUnitPcm
                ? frame
                : static_cast<uint64_t>(static_cast<double>(frame) * 1000.0 / double(slot.sound->mFrequency));
        *position = static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
        return eOk;
    });
}

Result Channel::setPosition(uint32_t position, TimeUnit unit) {
    if (unit != eTimeUnitMs && unit != eTimeUnitPcm) {
        return eErrInvalidParam;
    }
    AUDIO_CHANNEL_CALL({
        const uint64_t frame =
            unit == eTimeUnitPcm
                ? position
                : static_cast<uint64_t>(static_cast<double>(position) * double(slot.sound->mFrequency) / 1000.0);
        if (frame >= slot.sound->mFrames) {
            return eErrInvalidParam;
        }
        slot.position = frame << 32;
        return eOk;
    });
}

Result Channel::getCurrentSound(Sound** sound) const {
    if (!sound) {
        return eErrInvalidParam;
    }
    AUDIO_CHANNEL_CALL({
        *sound = slot.sound;
        return eOk;
    });
}

Result Channel::setCallback(ChannelCallback callback) {
    AUDIO_CHANNEL_CALL({
        slot.callback = callback;
        return eOk;
    });
}

Result Channel::setUserData(void* userData) {
    AUDIO_CHANNEL_CALL({
        slot.userData = userData;
        return eOk;
    });
}

Result Channel::getUserData(void** userData) const {
    if (!userData) {
        return eErrInvalidParam;
    }
    AUDIO_CHANNEL_CALL({
        *userData = slot.userData;
        return eOk;
    });
}

Result Channel::isVirtual(bool* isVirtual) const {
    if (!isVirtual) {
        return eErrInvalidParam;
    }
    AUDIO_CHANNEL_CALL({
        *isVirtual = slot.isVirtual;
        return eOk;
    });
}

Result Channel::setPriority(int priority) {
    if (priority < 0 || priority > System::kLowestPriority) {
        return eErrInvalidParam;
    }
    AUDIO_CHANNEL_CALL({
        slot.priority = priority;
        return eOk;
    });
}

Result Channel::getPriority(int* priority) const {
    if (!priority) {
        return eErrInvalidParam;
    }
    AUDIO_CHANNEL_CALL({
        *priority = slot.priority;
        return eOk;
    });
}

#undef AUDIO_CHANNEL_CALL

// ---- System -------------------------------------------------------------------------------

System::System() : mpReverb(std::make_unique<AudioReverb>(kOutputFrequency)) {
    mReverb.environment = -1;
    mReverb.room = -10000;
}

System::~System() {
    for (Sound* sound : mSounds) {
        delete sound;
    }
    for (ChannelGroup* group : mGroups) {
        delete group;
    }
}

Result System::Create(System** system) {
    if (!system) {
        return eErrInvalidParam;
    }
    *system = new System();
    return eOk;
}

Result System::release() {
    std::unique_ptr<SdlAudioOutput> output;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        output = std::move(mpSdlOutput);
    }
    // Closing waits for SDL's mix call, which takes the lock: close without it.
    output.reset();
    std::vector<std::unique_ptr<AudioDecoder>> decoders;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (Sound* sound : mSounds) {
            decoders.push_back(std::move(sound->mpDecoder));
        }
    }
    decoders.clear();
    delete this;
    return eOk;
}

Result System::getVersion(uint32_t* version) const {
    if (!version) {
        return eErrInvalidParam;
    }
    *version = kVersion;
    return eOk;
}

Result System::setOutput(OutputType output) {
    if (output != eOutputAuto && output != eOutputNull && output != eOutputSdl) {
        return eErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    if (mbInitialized) {
        return eErrUninitialized;
    }
    mRequestedOutput = output;
    return eOk;
}

Result System::getOutput(OutputType* output) const {
    if (!output) {
        return eErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    *output = mbInitialized ? mOutput : mRequestedOutput;
    return eOk;
}

Result System::setDSPBufferSize(uint32_t bufferLength, int bufferCount) {
    if (bufferLength < 64 || bufferLength > 8192 || bufferCount < 1) {
        return eErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    if (mbInitialized) {
        return eErrUninitialized;
    }
    mDspBufferLength = bufferLength;
    return eOk;
}

Result System::getDriverCaps(int driver, uint32_t* caps) const {
    if (driver != 0 || !caps) {
        return eErrInvalidParam;
    }
    *caps = 0;
    return eOk;
}

Result System::setClock(Clock* clock) {
    std::lock_guard<std::mutex> lock(mMutex);
    mpClock = clock;
    mbClockStarted = false;
    return eOk;
}

Result System::setCapture(AudioCapture* capture) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mbInitialized)
        return eErrUninitialized;
    mpCapture = capture;
    return eOk;
}

Result System::setCallback(SystemCallback callback) {
    std::lock_guard<std::mutex> lock(mMutex);
    mSystemCallback = callback;
    return eOk;
}

Result System::setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read,
                             FileSeekCallback seek, int /*blockAlign*/) {
    const bool all = open && close && read && seek;
    const bool none = !open && !close && !read && !seek;
    if (!all && !none) {
        return eErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mFileOpen = open;
    mFileClose = close;
    mFileRead = read;
    mFileSeek = seek;
    return eOk;
}

Result System::init(int maxChannels, uint32_t /*flags*/) {
    if (maxChannels < 1 || maxChannels > kMaxRealChannels) {
        return eErrInvalidParam;
    }
    OutputType requested;
    uint32_t bufferLength;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mbInitialized || mpMaster) {
            return eErrUninitialized;
        }
        mMaxChannels = maxChannels;
        mSlots.assign(static_cast<size_t>(maxChannels + kMaxVirtualChannels), ChannelSlot{});
        mPlayingSlots = 0;
        mAccumulator.assign(2 * kAudioMixChunk, 0.0f);
        mReverbSend.assign(2 * kAudioMixChunk, 0.0f);
        mpMaster = new ChannelGroup(this, "master");
        mGroups.push_back(mpMaster);
        requested = mRequestedOutput;
        bufferLength = mDspBufferLength;
        // The null output's time starts now.
        mLastClockMs = (mpClock ? *mpClock : Clock::Get()).GetMilliseconds();
        mbClockStarted = true;
    }
    OutputType chosen = eOutputNull;
    std::unique_ptr<SdlAudioOutput> output;
    if (requested != eOutputNull) {
        output = std::make_unique<SdlAudioOutput>();
        // The device may start mixing at once; the mix waits for the lock until init is done.
        if (output->Open(kOutputFrequency, bufferLength, &System::MixFromOutput, this)) {
            chosen = eOutputSdl;
        } else {
            // A machine without a sound card is no error: the player hears nothing, and SDL's
            // reason is detail.
            if (PlatformDrivers::IsLogVerbose())
                DebugOutput::Printf("Audio: no sound device (%s): the game plays without sound\n", output->GetError());
            else
                DebugOutput::Printf("Audio: no sound device: the game plays without sound\n");
            output.reset();
            if (requested == eOutputSdl) {
                std::lock_guard<std::mutex> lock(mMutex);
                std::erase(mGroups, mpMaster);
                delete mpMaster;
                mpMaster = nullptr;
                return eErrOutputInit;
            }
        }
    }
    PlatformDrivers::SetAudio(chosen == eOutputSdl ? std::string("SDL ") + output->GetDriverName() : "null");
    std::lock_guard<std::mutex> lock(mMutex);
    mpSdlOutput = std::move(output);
    mOutput = chosen;
    mbInitialized = true;
    return eOk;
}

Result System::update() {
    std::vector<Event> events;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mbInitialized) {
            return eErrUninitialized;
        }
        if (mOutput == eOutputNull || mpCapture != nullptr) {
            Clock& clock = mpClock ? *mpClock : Clock::Get();
            const uint32_t now = clock.GetMilliseconds();
            if (!mbClockStarted) {
                mbClockStarted = true;
                mLastClockMs = now;
            }
            uint64_t step = static_cast<uint32_t>(now - mLastClockMs);
            mLastClockMs = now;
            if (step > kAudioMaxCatchUpMs) {
                // The time beyond the limit is skipped, not mixed.
                const uint64_t skipped = step - kAudioMaxCatchUpMs;
                mElapsedMs += skipped;
                mFramesMixed = mElapsedMs * kOutputFrequency / 1000;
                step = kAudioMaxCatchUpMs;
            }
            mElapsedMs += step;
            const uint64_t target = mElapsedMs * kOutputFrequency / 1000;
            const uint32_t due = static_cast<uint32_t>(target - mFramesMixed);
            mLastMix.assign(2 * static_cast<size_t>(due), 0);
            MixLocked(mLastMix.data(), due);
            mFramesMixed = target;
            if (mpCapture != nullptr) {
                mpCapture->Append(mLastMix.data(), due);
                if (mOutput == eOutputSdl) {
                    mDeviceQueue.insert(mDeviceQueue.end(), mLastMix.begin(), mLastMix.end());
                    const size_t most = 2 * static_cast<size_t>(kOutputFrequency) * kCaptureDeviceQueueMs / 1000;
                    if (mDeviceQueue.size() > most)
                        mDeviceQueue.erase(mDeviceQueue.begin(),
                                           mDeviceQueue.begin() +
                                               static_cast<std::ptrdiff_t>(mDeviceQueue.size() - most));
                }
            }
        }
        RebalanceVirtualLocked();
        events.swap(mEvents);
    }
    for (const Event& event : events) {
        ChannelCallback callback = nullptr;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            ChannelSlot* slot = FindSlotLocked(event.id);
            if (!slot) {
                continue; // stopped since
            }
            callback = slot->callback;
        }
        if (callback) {
            callback(Channel(this, event.id), event.type, event.data1, 0);
        }
        if (event.type == eChannelCallbackEnd) {
            std::lock_guard<std::mutex> lock(mMutex);
            ChannelSlot* slot = FindSlotLocked(event.id);
            if (slot && slot->state == ChannelSlot::eEnding) {
                FreeSlotLocked(*slot);
            }
        }
    }
    return eOk;
}

Result System::createChannelGroup(const char* name, ChannelGroup** group) {
    if (!group) {
        return eErrInvalidParam;
    }
    *group = nullptr;
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mbInitialized) {
        return eErrUninitialized;
    }
    auto* made = new ChannelGroup(this, name ? name : "");
    made->mpParent = mpMaster;
    mGroups.push_back(made);
    *group = made;
    return eOk;
}

Result System::getMasterChannelGroup(ChannelGroup** group) {
    if (!group) {
        return eErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    *group = mpMaster;
    return mpMaster ? eOk : eErrUninitialized;
}

Result System::setReverbProperties(const ReverbProperties* properties) {
    if (!properties) {
        return eErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mReverb = *properties;
    mpReverb->SetProperties(mReverb);
    return eOk;
}

Result System::getReverbProperties(ReverbProperties* properties) const {
    if (!properties) {
        return eErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    *properties = mReverb;
    return eOk;
}

void System::ReportMemoryFailure() {
    SystemCallback callback;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        callback = mSystemCallback;
    }
    if (callback) {
        callback(this, eSystemCallbackMemoryAllocationFailed, 0, 0);
    }
}

Result System::createStream(const char* name, uint32_t mode, const CreateSoundExInfo* info, Sound** sound) {
    return createSound(name, mode | eModeCreateStream, info, sound);
}

Result System::createSound(const char* name, uint32_t mode, const CreateSoundExInfo* info, Sound** sound) {
    if (!sound) {
        return eErrInvalidParam;
    }
    *sound = nullptr;
    if (!name) {
        return eErrInvalidParam;
    }
    FileFunctions files;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mbInitialized) {
            return eErrUninitialized;
        }
        files = FileFunctions{mFileOpen, mFileClose, mFileRead, mFileSeek};
    }
    if (!files.IsComplete()) {
        files = FileFunctions::Disk();
    }
    std::unique_ptr<AudioDecoder> decoder;
    const Result opened = AudioDecoder::Open(name, mode, info, files, &decoder);
    if (opened != eOk) {
        return opened;
    }
    if (decoder->GetFrames() == 0) {
        DebugOutput::Printf("Audio: \"%s\" holds no samples\n", name);
        return eErrBadData;
    }
    const bool stream = (mode & eModeCreateStream) != 0;
    const int channels = decoder->GetChannels();
    std::unique_ptr<Sound> made(new Sound(this));
    made->mName = name;
    made->mMode = mode;
    made->mChannels = channels;
    made->mbStream = stream;
    made->mFrames = decoder->GetFrames();
    const int rate =
        info && !(mode & eModeOpenRaw) && info->defaultFrequency > 0 ? info->defaultFrequency : decoder->GetFrequency();
    made->mFrequency = static_cast<float>(rate);
    const uint64_t frameBytes = static_cast<uint64_t>(channels) * sizeof(int16_t);
    if (stream) {
        made->mpWindow =
            static_cast<int16_t*>(AudioMemory::Alloc(static_cast<uint32_t>(kAudioStreamWindowFrames * frameBytes)));
        if (!made->mpWindow) {
            ReportMemoryFailure();
            return eErrMemory;
        }
        made->mWindowCapacity = kAudioStreamWindowFrames;
        made->mpDecoder = std::move(decoder);
    } else {
        const uint64_t bytes = made->mFrames * frameBytes;
        if (bytes > kAudioMaxWholeBytes) {
            DebugOutput::Printf("Audio: \"%s\" is too long to load whole (%llu bytes); stream it\n", name,
                                static_cast<unsigned long long>(bytes));
            return eErrMemory;
        }
        made->mpData = static_cast<int16_t*>(AudioMemory::Alloc(static_cast<uint32_t>(bytes)));
        if (!made->mpData) {
            ReportMemoryFailure();
            return eErrMemory;
        }
        const uint32_t got = decoder->Read(made->mpData, static_cast<uint32_t>(made->mFrames));
        if (decoder->GetError() != eOk) {
            DebugOutput::Printf("Audio: reading \"%s\" failed\n", name);
            return decoder->GetError();
        }
        if (got == 0) {
            DebugOutput::Printf("Audio: \"%s\" holds no samples\n", name);
            return eErrBadData;
        }
        // Data that ends before its header says: the sound is what was there.
        made->mFrames = got;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mSounds.push_back(made.get());
    *sound = made.release();
    return eOk;
}

Result System::playSound(int channelIndex, Sound* sound, bool paused, Channel* channel) {
    if (!sound || sound->mpSystem != this || !channel) {
        return eErrInvalidParam;
    }
    *channel = Channel();
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mbInitialized) {
        return eErrUninitialized;
    }
    size_t index = mSlots.size();
    if (channelIndex >= 0) {
        if (static_cast<size_t>(channelIndex) >= mSlots.size()) {
            return eErrInvalidParam;
        }
        index = static_cast<size_t>(channelIndex);
        if (mSlots[index].state != ChannelSlot::eFree) {
            FreeSlotLocked(mSlots[index]);
        }
    } else if (channelIndex == -1) {
        for (size_t i = 0; i < mSlots.size(); ++i) {
            if (mSlots[i].state == ChannelSlot::eFree) {
                index = i;
                break;
            }
        }
        if (index == mSlots.size()) {
            return eErrChannelAlloc;
        }
    } else {
        return eErrInvalidParam;
    }
    // Its priority and volume are set after this: update() weighs it against the others.
    const bool isVirtual = RealChannelsLocked() >= mMaxChannels;
    ChannelSlot& slot = mSlots[index];
    const uint16_t generation = slot.generation;
    slot = ChannelSlot{};
    slot.generation = generation;
    slot.state = ChannelSlot::ePlaying;
    ++mPlayingSlots;
    slot.sound = sound;
    slot.group = mpMaster;
    slot.paused = paused;
    slot.frequency = sound->mFrequency;
    slot.loopCount = sound->mLoopCount;
    slot.mode = sound->mMode;
    slot.isVirtual = isVirtual;
    *channel = Channel(this, AudioSlotId(index, generation));
    return eOk;
}

Result System::getChannelsPlaying(int* channels) const {
    if (!channels) {
        return eErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    int count = 0;
    for (const ChannelSlot& slot : mSlots) {
        if (slot.state == ChannelSlot::ePlaying) {
            ++count;
        }
    }
    *channels = count;
    return eOk;
}

Result System::getLastMix(std::vector<int16_t>* stereo) const {
    if (!stereo) {
        return eErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    *stereo = mLastMix;
    return eOk;
}

Result System::mix(int16_t* stereo, uint32_t frames) {
    if (!stereo && frames > 0) {
        return eErrInvalidParam;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mbInitialized) {
        return eErrUninitialized;
    }
    MixLocked(stereo, frames);
    return eOk;
}

ChannelSlot* System::FindSlotLocked(uint32_t id) {
    const uint32_t index = (id & 0xFFFFu);
    if (index == 0 || index > mSlots.size()) {
        return nullptr;
    }
    ChannelSlot& slot = mSlots[index - 1];
    if (slot.state == ChannelSlot::eFree || slot.generation != (id >> 16)) {
        return nullptr;
    }
    return &slot;
}

void System::FreeSlotLocked(ChannelSlot& slot) {
    if (slot.state == ChannelSlot::ePlaying) {
        --mPlayingSlots;
        if (!slot.isVirtual) {
            mbRealChannelFreed = true;
        }
    }
    uint16_t generation = static_cast<uint16_t>(slot.generation + 1);
    if (generation == 0) {
        generation = 1;
    }
    slot = ChannelSlot{};
    slot.generation = generation;
}

void System::EndChannelLocked(ChannelSlot& slot, uint32_t id) {
    if (!slot.isVirtual) {
        mbRealChannelFreed = true;
    }
    if (slot.state == ChannelSlot::ePlaying) {
        --mPlayingSlots;
    }
    slot.state = ChannelSlot::eEnding;
    mEvents.push_back(Event{id, eChannelCallbackEnd, 0});
}

float System::AudibilityLocked(const ChannelSlot& slot) const {
    if (EffectiveMuteLocked(slot.group)) {
        return 0.0f;
    }
    return slot.volume * EffectiveVolumeLocked(slot.group);
}

bool System::OutranksLocked(const ChannelSlot& a, const ChannelSlot& b) const {
    if (a.priority != b.priority) {
        return a.priority < b.priority;
    }
    return AudibilityLocked(a) > AudibilityLocked(b);
}

int System::RealChannelsLocked() const {
    int real = 0;
    for (const ChannelSlot& slot : mSlots) {
        if (slot.state == ChannelSlot::ePlaying && !slot.isVirtual) {
            ++real;
        }
    }
    return real;
}

ChannelSlot* System::WeakestRealLocked() {
    ChannelSlot* weakest = nullptr;
    for (ChannelSlot& slot : mSlots) {
        if (slot.state == ChannelSlot::ePlaying && !slot.isVirtual && (!weakest || OutranksLocked(*weakest, slot))) {
            weakest = &slot;
        }
    }
    return weakest;
}

ChannelSlot* System::StrongestVirtualLocked() {
    ChannelSlot* strongest = nullptr;
    for (ChannelSlot& slot : mSlots) {
        if (slot.state == ChannelSlot::ePlaying && slot.isVirtual && (!strongest || OutranksLocked(slot, *strongest))) {
            strongest = &slot;
        }
    }
    return strongest;
}

void System::PromoteVirtualLocked() {
    mbRealChannelFreed = false;
    for (int real = RealChannelsLocked(); real < mMaxChannels; ++real) {
        ChannelSlot* strongest = StrongestVirtualLocked();
        if (!strongest) {
            break;
        }
        strongest->isVirtual = false;
    }
}

void System::RebalanceVirtualLocked() {
    if (mPlayingSlots == 0) {
        // Nothing to weigh and nobody to tell: a silent system costs no walk over the slots.
        mbRealChannelFreed = false;
        return;
    }
    PromoteVirtualLocked();
    // Only a strict win swaps, so equals never trade places back and forth; every swap moves a
    // more important channel in, so this ends after at most as many swaps as real channels.
    for (int swaps = 0; swaps < mMaxChannels; ++swaps) {
        ChannelSlot* strongest = StrongestVirtualLocked();
        ChannelSlot* weakest = WeakestRealLocked();
        if (!strongest || !weakest || !OutranksLocked(*strongest, *weakest)) {
            break;
        }
        strongest->isVirtual = false;
        weakest->isVirtual = true;
    }
    for (size_t i = 0; i < mSlots.size(); ++i) {
        ChannelSlot& slot = mSlots[i];
        if (slot.state == ChannelSlot::ePlaying && slot.isVirtual != slot.reportedVirtual) {
            slot.reportedVirtual = slot.isVirtual;
            mEvents.push_back(Event{AudioSlotId(i, slot.generation), eChannelCallbackVirtualVoice,
                                    slot.isVirtual ? kVirtualVoiceBecameVirtual : kVirtualVoiceBecameReal});
        }
    }
}

float System::EffectiveVolumeLocked(const ChannelGroup* group) const {
    float volume = 1.0f;
    for (; group; group = group->mpParent) {
        volume *= group->mVolume;
    }
    return volume;
}

bool System::EffectivePausedLocked(const ChannelGroup* group) const {
    for (; group; group = group->mpParent) {
        if (group->mbPaused) {
            return true;
        }
    }
    return false;
}

bool System::EffectiveMuteLocked(const ChannelGroup* group) const {
    for (; group; group = group->mpParent) {
        if (group->mbMute) {
            return true;
        }
    }
    return false;
}

Result System::ReleaseSoundLocked(Sound* sound, std::vector<std::unique_ptr<AudioDecoder>>* decoders) {
    if (std::find(mSounds.begin(), mSounds.end(), sound) == mSounds.end()) {
        return eErrInvalidHandle;
    }
    for (ChannelSlot& slot : mSlots) {
        if (slot.state != ChannelSlot::eFree && slot.sound == sound) {
            FreeSlotLocked(slot);
        }
    }
    std::erase(mSounds, sound);
    decoders->push_back(std::move(sound->mpDecoder));
    delete sound;
    return eOk;
}

void System::MixFromOutput(void* user, int16_t* stereo, uint32_t frames) {
    auto* system = static_cast<System*>(user);
    std::lock_guard<std::mutex> lock(system->mMutex);
    if (!system->mbInitialized) {
        std::memset(stereo, 0, static_cast<size_t>(frames) * 2 * sizeof(int16_t));
        return;
    }
    if (system->mpCapture != nullptr) {
        // The device plays what update() mixed for the capture; what it lacks is silence.
        std::deque<int16_t>& queue = system->mDeviceQueue;
        const size_t wanted = static_cast<size_t>(frames) * 2;
        const size_t taken = std::min(wanted, queue.size());
        std::copy(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(taken), stereo);
        queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(taken));
        std::fill(stereo + taken, stereo + wanted, int16_t{0});
        return;
    }
    system->MixLocked(stereo, frames);
}

void System::MixLocked(int16_t* stereo, uint32_t frames) {
    while (frames > 0) {
        // A channel that ended in the last chunk hands its place on before this one.
        if (mbRealChannelFreed) {
            PromoteVirtualLocked();
        }
        const uint32_t chunk = std::min(frames, kAudioMixChunk);
        const bool reverb = mpReverb->IsActive();
        if (mPlayingSlots == 0 && !reverb) {
            // Silence, exactly what the walk below would write.
            std::memset(stereo, 0, static_cast<size_t>(chunk) * 2 * sizeof(int16_t));
            stereo += 2 * chunk;
            frames -= chunk;
            continue;
        }
        float* accumulator = mAccumulator.data();
        std::fill(accumulator, accumulator + 2 * chunk, 0.0f);
        float* send = reverb ? mReverbSend.data() : nullptr;
        if (send) {
            std::fill(send, send + 2 * chunk, 0.0f);
        }
        for (size_t i = 0; i < mSlots.size(); ++i) {
            ChannelSlot& slot = mSlots[i];
            if (slot.state == ChannelSlot::ePlaying) {
                MixChannelLocked(slot, AudioSlotId(i, slot.generation), accumulator, send, chunk);
            }
        }
        if (send) {
            mpReverb->Process(send, accumulator, chunk);
        }
        for (uint32_t i = 0; i < 2 * chunk; ++i) {
            stereo[i] = AudioToSample(accumulator[i]);
        }
        stereo += 2 * chunk;
        frames -= chunk;
    }
}

bool System::FetchFrameLocked(Sound& sound, uint64_t frame, float* left, float* right) {
    const int16_t* samples;
    if (!sound.mbStream) {
        if (frame >= sound.mFrames) {
            return false;
        }
        samples = sound.mpData + frame * static_cast<uint64_t>(sound.mChannels);
    } else {
        if (frame < sound.mWindowStart || frame >= sound.mWindowStart + sound.mWindowFrames) {
            if (sound.mbDecoderFailed) {
                return false;
            }
            AudioDecoder& decoder = *sound.mpDecoder;
            if (frame != sound.mDecoderFrame && !decoder.Seek(frame)) {
                DebugOutput::Printf("Audio: cannot seek in \"%s\"\n", sound.mName.c_str());
                sound.mbDecoderFailed = true;
                return false;
            }
            // Read on from where the decoder stands, the window's last frame kept at its front:
            // the interpolation looks one frame ahead and then comes back for the frame before,
            // which would otherwise send the decoder back to read the whole window again.
            const uint64_t frameBytes = static_cast<uint64_t>(sound.mChannels) * sizeof(int16_t);
            uint32_t kept = 0;
            if (frame == sound.mDecoderFrame && frame > 0 && sound.mWindowFrames > 0 &&
                sound.mWindowStart + sound.mWindowFrames == frame && sound.mWindowCapacity > 1) {
                std::memmove(sound.mpWindow, sound.mpWindow + (sound.mWindowFrames - 1) * sound.mChannels, frameBytes);
                kept = 1;
            }
            const uint32_t got = decoder.Read(sound.mpWindow + kept * sound.mChannels, sound.mWindowCapacity - kept);
            if (decoder.GetError() != eOk) {
                DebugOutput::Printf("Audio: reading \"%s\" failed\n", sound.mName.c_str());
                sound.mbDecoderFailed = true;
            }
            sound.mWindowStart = frame - kept;
            sound.mWindowFrames = got + kept;
            sound.mDecoderFrame = frame + got;
            if (got == 0) {
                return false;
            }
            if (sound.mWindowStart == 0) {
                sound.mbHeadKnown = true;
                sound.mHeadLeft = sound.mpWindow[0];
                sound.mHeadRight = sound.mChannels > 1 ? sound.mpWindow[1] : sound.mpWindow[0];
            }
        }
        samples = sound.mpWindow + (frame - sound.mWindowStart) * static_cast<uint64_t>(sound.mChannels);
    }
    *left = samples[0];
    *right = sound.mChannels > 1 ? samples[1] : samples[0];
    return true;
}

bool System::HeadFrameLocked(const Sound& sound, float* left, float* right) const {
    if (sound.mbStream) {
        if (!sound.mbHeadKnown) {
            return false;
        }
        *left = sound.mHeadLeft;
        *right = sound.mHeadRight;
        return true;
    }
    if (sound.mFrames == 0 || sound.mpData == nullptr) {
        return false;
    }
    *left = sound.mpData[0];
    *right = sound.mChannels > 1 ? sound.mpData[1] : sound.mpData[0];
    return true;
}

void System::MixChannelLocked(ChannelSlot& slot, uint32_t id, float* accumulator, float* send, uint32_t frames) {
    if (slot.paused || EffectivePausedLocked(slot.group) || slot.frequency <= 0.0f) {
        return;
    }
    Sound& sound = *slot.sound;
    const uint64_t step = static_cast<uint64_t>(double(slot.frequency) / kOutputFrequency * kAudioFixedOne);
    if (step == 0) {
        return;
    }
    float gain = slot.volume * EffectiveVolumeLocked(slot.group);
    if (slot.isVirtual || EffectiveMuteLocked(slot.group)) {
        gain = 0.0f;
    }
    // The send follows the channel's volume; the direct level touches only what is heard dry.
    const float sendGain = send ? gain * AudioReverb::MillibelsToGain(AudioLevel(slot.reverb.room)) : 0.0f;
    if (sendGain <= 0.0f) {
        send = nullptr;
    }
    const float dryGain = gain * AudioReverb::MillibelsToGain(AudioLevel(slot.reverb.direct));
    const bool audible = gain > 0.0f;
    for (uint32_t i = 0; i < frames; ++i) {
        uint64_t index = slot.position >> 32;
        if (index >= sound.mFrames) {
            // The sound shrank under the channel (a stream's data ended early).
            if (!AudioLoops(slot) || sound.mFrames == 0) {
                EndChannelLocked(slot, id);
                return;
            }
            slot.position %= (sound.mFrames << 32);
            index = slot.position >> 32;
        }
        if (audible) {
            float left0 = 0.0f;
            float right0 = 0.0f;
            if (!FetchFrameLocked(sound, index, &left0, &right0)) {
                sound.mFrames = index; // the data ends here; the check above ends or wraps
                --i;
                continue;
            }
            const uint32_t fraction = static_cast<uint32_t>(slot.position);
            if (fraction != 0) {
                uint64_t next = index + 1;
                bool seam = false;
                if (next >= sound.mFrames && AudioLoops(slot)) {
                    next = 0;
                    seam = true;
                }
                float left1 = left0;
                float right1 = right0;
                if (next < sound.mFrames &&
                    (seam ? HeadFrameLocked(sound, &left1, &right1) : FetchFrameLocked(sound, next, &left1, &right1))) {
                    const float t = static_cast<float>(fraction / kAudioFixedOne);
                    left0 += (left1 - left0) * t;
                    right0 += (right1 - right0) * t;
                }
            }
            accumulator[2 * i] += left0 * dryGain;
            accumulator[2 * i + 1] += right0 * dryGain;
            if (send) {
                send[2 * i] += left0 * sendGain;
                send[2 * i + 1] += right0 * sendGain;
            }
        }
        slot.position += step;
        if ((slot.position >> 32) >= sound.mFrames) {
            if (!AudioLoops(slot)) {
                EndChannelLocked(slot, id);
                return;
            }
            slot.position -= sound.mFrames << 32;
            slot.position %= (sound.mFrames << 32);
            if (slot.loopCount > 0) {
                --slot.loopCount;
            }
        }
    }
}

} // namespace Audio
