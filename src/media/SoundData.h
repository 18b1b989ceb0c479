#pragma once

#include "core/LinkedList.h"
#include "core/String.h"
#include "media/VoiceData.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>

// The statistics walk over resources (user data: the PropertySet the figures are added to).
inline constexpr MetaOperationId eMetaOpCollectStatistics = eMetaOpReserved39;

class AudioData;
class HandleObjectInfo;
template <class T> class Handle;
class Sound;
class SoundData;

namespace Audio {
class Sound;
struct CreateSoundExInfo;
} // namespace Audio

// The open form of a sound resource: a library sound made from the resource's file. Which
// kind reads the file is chosen by its ending. Every back end holding a sound sits in one list,
// least recently used first, which the trim walks.
class SoundDataImpl : public ListNode<SoundDataImpl, 0> {
public:
    enum Kind : int {
        eKindLibrary,   // the sound library decodes the file itself
        eKindVoice,     // "vox" voice data
        eKindAudioData, // "aud" audio data
    };

    explicit SoundDataImpl(SoundData* owner) : mpOwner(owner) {}
    SoundDataImpl(const SoundDataImpl&) = delete;
    SoundDataImpl& operator=(const SoundDataImpl&) = delete;
    virtual ~SoundDataImpl();

    virtual Kind GetKind() const = 0;
    virtual void Open(const String& name, std::uint32_t flags) = 0;
    // Seconds; 0 without a sound.
    virtual float GetLength() const;

    // Under the list lock: stores a non-null sound and appends the back end to the open list.
    void Register(Audio::Sound* sound);
    // Creates the library sound of a voice or audio-data file (streamed or whole), registers it
    // and sets it to loop normally; false with the console line "<who>: Failed to create <name>".
    bool CreateLibrarySound(const char* who, const String& name, std::uint32_t mode,
                            const Audio::CreateSoundExInfo& info, bool streamed);
    // A private object of the type loaded from the named file through its load operation; null
    // when it cannot be read. Delete it through the type.
    static void* LoadPrivate(MetaClassDescription* description, const String& name);
    // Under the list lock: leaves the open list and releases the sound.
    void Close();

    SoundData* mpOwner;
    bool mbStreamed = false;
    Audio::Sound* mpSound = nullptr;
    bool mbListed = false;
};

// The generic back end: the sound library reads the file (WAV, Ogg Vorbis, MP3, ...).
class SoundDataLibraryImpl : public SoundDataImpl {
public:
    using SoundDataImpl::SoundDataImpl;
    Kind GetKind() const override { return eKindLibrary; }
    void Open(const String& name, std::uint32_t flags) override;
};

// Voice data ("vox"): the library reads the decoded speech as a file of raw 16-bit mono samples
// at the voice's rate through file callbacks that decode the packets a read needs. Loaded whole
// when short (0.5 s or less) unless asked to stream; short voices play once, longer ones take
// the channel's loop count.
class SoundDataVoxImpl : public SoundDataImpl {
public:
    using SoundDataImpl::SoundDataImpl;
    // Releases the library sound first: no read may reach the voice data afterwards.
    ~SoundDataVoxImpl() override;
    Kind GetKind() const override { return eKindVoice; }
    void Open(const String& name, std::uint32_t flags) override;
    // The voice's recorded length; 0 without voice data.
    float GetLength() const override;
    VoiceData* GetVoiceData() const { return mpVoiceData; }

    // The raw-voice lock: the hand-over of a back end to the open callback and each back end's
    // read position. Taken before the voice-data lock.
    static std::mutex& GetRawVoiceLock();

private:
    friend struct SoundDataVoxCallbacks;
    VoiceData* mpVoiceData = nullptr; // loaded from the file for this back end alone
    VoiceDecoder mDecoder;
    std::uint32_t mPosition = 0; // the library's read position in the raw sample file
};

// Audio data ("aud"): the library decodes the Ogg Vorbis payload behind the file's header,
// which is read for each file (headers differ in length).
class SoundDataAudImpl : public SoundDataImpl {
public:
    using SoundDataImpl::SoundDataImpl;
    ~SoundDataAudImpl() override;
    Kind GetKind() const override { return eKindAudioData; }
    void Open(const String& name, std::uint32_t flags) override;
    AudioData* GetAudioData() const { return mpAudioData; }

private:
    AudioData* mpAudioData = nullptr; // may be null
};

// A sound resource: the object the cache holds for every sound file. It knows only the file it
// found; the sound itself lives in a back end opened on first use (length, start, dependency
// load) and closed again when the library's memory runs high and no sound plays it.
//
// Main thread, except ReleaseStream and CloseImpl, which a channel callback may reach (the
// list lock guards the open list).
class SoundData {
public:
    static constexpr std::uint32_t kFlagLoadWhole = 0x1;
    static constexpr std::uint32_t kFlagAlwaysStream = 0x2;
    static constexpr std::uint32_t kFlagDoNotClose = 0x4;
    // The library's allocation above which idle back ends are closed.
    static constexpr int kTrimThreshold = 0xC00000;

    SoundData() = default;
    explicit SoundData(const String& name) : mName(name) {}
    // Takes the name, stream count, flags, latest start index and cache record; starts closed.
    SoundData(const SoundData& other);
    SoundData& operator=(const SoundData&) = delete;
    // Closes the back end (unless kFlagDoNotClose) and trims.
    ~SoundData();

    static void RegisterMetaClass(MetaClassDescription* description);
    // Engine-heap blocks, as the type description's New and Delete take them; null when the
    // heap gives none (nothing is constructed).
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    // The file a request for name is served by: the name itself, else the name with the
    // extension "vox", "aud", "wav" or "mid", in that order; empty when none exists.
    static String ResolveName(const String& name);
    // The back end a file name asks for, by its ending (any case).
    static SoundDataImpl::Kind ChooseKind(const String& name);

    void OpenImpl();
    // Unless kFlagDoNotClose: destroys the back end; then trims.
    void CloseImpl();
    float GetLength();
    // The length in seconds of the resource the handle names; 0 when it cannot be had (a line's
    // voice length, LanguageHooks::mpGetVoiceLength).
    static float GetLengthOf(const Handle<SoundData>& sound);
    Audio::Sound* GetLibrarySound();
    SoundDataImpl* GetImpl() const { return mpImpl; }

    // A sound started playing this resource. False, with the console line
    // Sound "<name>" is streamed multiple times!, when a third stream would start; the stream
    // is then not counted.
    bool AddStream(Sound* sound);
    // A counted stream ended. The last stream of a voice sound closes the back end at once.
    void ReleaseStream(Sound* sound);
    // Closes idle back ends, least recently used first, while the library holds more than
    // kTrimThreshold bytes (all of them when forced). The bytes freed.
    static int TrimMemory(bool force);
    // Closes every open back end, played or not (shut-down).
    static void CloseAll();
    static int GetOpenCount();

    const String& GetName() const { return mName; }
    HandleObjectInfo* GetCacheRecord() const { return mpCacheRecord; }

    String mName;
    int mStreamCount = 0;
    std::uint32_t mFlags = 0;
    int mLatestStartIndex = -1;

private:
    static MetaOpResult MetaOperation_Load(void*, MetaClassDescription*, MetaMemberDescription*, void* userData);
    static MetaOpResult MetaOperation_Locate(void*, MetaClassDescription*, MetaMemberDescription*, void* userData);
    static MetaOpResult MetaOperation_AddToCache(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                 void* userData);
    static MetaOpResult MetaOperation_LoadDependencies(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                       void*);
    static MetaOpResult MetaOperation_GetLength(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                void* userData);
    static MetaOpResult MetaOperation_Play(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData);
    static MetaOpResult MetaOperation_Statistics(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                 void* userData);
    static MetaOpResult MetaOperation_Reserved30(void*, MetaClassDescription*, MetaMemberDescription*, void* userData);

    void DestroyImpl();

    SoundDataImpl* mpImpl = nullptr;
    // Room for the largest back end: a back end is built here, never on the heap.
    alignas(std::max_align_t) unsigned char mImplStorage[std::max(
        {sizeof(SoundDataLibraryImpl), sizeof(SoundDataVoxImpl), sizeof(SoundDataAudImpl)})] = {};
    HandleObjectInfo* mpCacheRecord = nullptr;
};
META_TYPE_NAME(SoundData, "class SoundData");
