#include "media/SoundData.h"

#include "chore/ChoreInst.h"
#include "core/Console.h"
#include "core/memory/EngineHeap.h"
#include "media/Sound.h"
#include "media/SoundSystem.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "platform/AudioMemory.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"
#include "resources/Handle.h"
#include "resources/HandleObjectInfo.h"

#include <cstdio>
#include <mutex>
#include <new>

namespace {

// The open back ends, least recently used first. Reached from channel callbacks too.
struct SoundDataOpenList {
    std::recursive_mutex mLock;
    LinkedList<SoundDataImpl, 0> mList;
};

SoundDataOpenList& OpenList() {
    static SoundDataOpenList sList;
    return sList;
}

std::recursive_mutex& TrimLock() {
    static std::recursive_mutex sLock;
    return sLock;
}

// The game's sample bank for MIDI files, named to the library as the engine always did; ours
// plays MIDI with the system's General MIDI sound font instead.
constexpr const char* kMidiSampleBank = "OskelBank2.dls";
// The size the library's create-info record has in the engine's build.
constexpr int kCreateInfoSize = 112;

bool EndsWithNoCase(const String& name, const char* ending) {
    const std::size_t length = std::strlen(ending);
    if (name.size() < length)
        return false;
    const char* tail = name.c_str() + name.size() - length;
    for (std::size_t i = 0; i < length; ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
        if (c != ending[i])
            return false;
    }
    return true;
}

int LibraryAllocation() {
    int current = 0;
    int maximum = 0;
    Audio::Memory_GetStats(&current, &maximum, false);
    return current;
}

} // namespace

// SoundDataImpl -----------------------------------------------------------------------------

SoundDataImpl::~SoundDataImpl() {
    Close();
}

float SoundDataImpl::GetLength() const {
    if (mpSound == nullptr)
        return 0.0f;
    uint32_t length = 0;
    mpSound->getLength(&length, Audio::eTimeUnitMs);
    return static_cast<float>(length) / 1000.0f;
}

void SoundDataImpl::Register(Audio::Sound* sound) {
    if (sound == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(OpenList().mLock);
    mpSound = sound;
    if (!mbListed) {
        OpenList().mList.AddTail(this);
        mbListed = true;
    }
}

void SoundDataImpl::Close() {
    if (mpSound == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(OpenList().mLock);
    if (mbListed) {
        OpenList().mList.Remove(this);
        mbListed = false;
    }
    mpSound->release();
    mpSound = nullptr;
}

bool SoundDataImpl::CreateLibrarySound(const char* who, const String& name, std::uint32_t mode,
                                       const Audio::CreateSoundExInfo& info, bool streamed) {
    Audio::System* system = SoundSystem::GetSystem();
    Audio::Sound* sound = nullptr;
    mbStreamed = streamed;
    if (system != nullptr) {
        if (streamed)
            system->createStream(name.c_str(), mode, &info, &sound);
        else
            system->createSound(name.c_str(), mode, &info, &sound);
    }
    if (sound == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "%s: Failed to create %s\n", who, name.c_str());
        return false;
    }
    Register(sound);
    sound->setMode(Audio::eModeLoopNormal);
    return true;
}

void* SoundDataImpl::LoadPrivate(MetaClassDescription* description, const String& name) {
    Meta::LoadRequest request;
    request.mFileName = name;
    if (Meta::PerformOperation(nullptr, description, nullptr, eMetaOpLoad, &request) != eMetaOp_Succeed ||
        !request.mbLoaded)
        return nullptr;
    return request.mpObject;
}

void SoundDataLibraryImpl::Open(const String& name, std::uint32_t flags) {
    Close();
    Audio::System* system = SoundSystem::GetSystem();
    if (system == nullptr)
        return;
    Audio::CreateSoundExInfo info;
    info.cbsize = kCreateInfoSize;
    info.dlsName = kMidiSampleBank;
    const uint32_t mode = Audio::eModeSoftware | Audio::eModeLowMem;
    Audio::Sound* sound = nullptr;
    mbStreamed = (flags & SoundData::kFlagAlwaysStream) != 0 || (flags & SoundData::kFlagLoadWhole) == 0;
    if (mbStreamed)
        system->createStream(name.c_str(), mode, &info, &sound);
    else
        system->createSound(name.c_str(), mode, &info, &sound);
    Register(sound);
    if (sound != nullptr) {
        sound->setMode(Audio::eModeLoopNormal);
        sound->setLoopCount(-1);
    }
}

// SoundData --------------------------------------------------------------------------------

SoundData::SoundData(const SoundData& other)
    : mName(other.mName), mStreamCount(other.mStreamCount), mFlags(other.mFlags),
      mLatestStartIndex(other.mLatestStartIndex), mpCacheRecord(other.mpCacheRecord) {}

SoundData::~SoundData() {
    // The storage goes with this object: a back end left in the open list would dangle, so the
    // do-not-close mark cannot keep it here.
    DestroyImpl();
    TrimMemory(false);
}

void* SoundData::operator new(std::size_t bytes) noexcept {
    return EngineHeap::Alloc(bytes);
}

void SoundData::operator delete(void* block) noexcept {
    EngineHeap::Free(block);
}

void SoundData::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<SoundData> b(description);
    b.Operation<eMetaOpLoad>(&MetaOperation_Load);
    b.Operation<eMetaOpLocate>(&MetaOperation_Locate);
    b.Operation<eMetaOpAddToCache>(&MetaOperation_AddToCache);
    b.Operation<eMetaOpLoadDependencies>(&MetaOperation_LoadDependencies);
    b.Operation<eMetaOpGetLength>(&MetaOperation_GetLength);
    b.Operation<eMetaOpPlay>(&MetaOperation_Play);
    b.Operation<eMetaOpCollectStatistics>(&MetaOperation_Statistics);
    b.Operation<eMetaOpReserved30>(&MetaOperation_Reserved30);
    b.Operation<eMetaOpReserved2>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpReserved16>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpReserved17>(&Meta::MetaOperation_Succeed);
}

String SoundData::ResolveName(const String& name) {
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem == nullptr || name.empty())
        return String();
    if (fileSystem->FileExists(name))
        return name;
    for (const char* extension : {"vox", "aud", "wav", "mid"}) {
        String candidate = name;
        candidate.SetExtension(extension);
        if (fileSystem->FileExists(candidate))
            return candidate;
    }
    return String();
}

SoundDataImpl::Kind SoundData::ChooseKind(const String& name) {
    // Any case, as the file system matches names: "LINE01.VOX" is voice data.
    if (EndsWithNoCase(name, "vox"))
        return SoundDataImpl::eKindVoice;
    if (EndsWithNoCase(name, "aud"))
        return SoundDataImpl::eKindAudioData;
    return SoundDataImpl::eKindLibrary;
}

void SoundData::OpenImpl() {
    if (mpImpl != nullptr)
        return;
    TrimMemory(false);
    const SoundDataImpl::Kind kind = ChooseKind(mName);
    if (kind == SoundDataImpl::eKindVoice)
        mpImpl = new (mImplStorage) SoundDataVoxImpl(this);
    else if (kind == SoundDataImpl::eKindAudioData)
        mpImpl = new (mImplStorage) SoundDataAudImpl(this);
    else
        mpImpl = new (mImplStorage) SoundDataLibraryImpl(this);
    mpImpl->Open(mName, mFlags);
}

void SoundData::DestroyImpl() {
    if (mpImpl == nullptr)
        return;
    SoundDataImpl* impl = mpImpl;
    mpImpl = nullptr;
    impl->~SoundDataImpl();
}

void SoundData::CloseImpl() {
    if ((mFlags & kFlagDoNotClose) == 0)
        DestroyImpl();
    TrimMemory(false);
}

float SoundData::GetLength() {
    OpenImpl();
    return mpImpl != nullptr ? mpImpl->GetLength() : 0.0f;
}

float SoundData::GetLengthOf(const Handle<SoundData>& sound) {
    SoundData* data = sound.GetObject();
    return data != nullptr ? data->GetLength() : 0.0f;
}

Audio::Sound* SoundData::GetLibrarySound() {
    OpenImpl();
    return mpImpl != nullptr ? mpImpl->mpSound : nullptr;
}

bool SoundData::AddStream(Sound*) {
    if (mpImpl != nullptr) {
        if (mStreamCount > 1 && mpImpl->mbStreamed) {
            ConsoleLog(ConsoleLevel::kMessage, nullptr, "Sound \"%s\" is streamed multiple times!\n", mName.c_str());
            return false;
        }
        if (mpImpl->mpSound != nullptr) {
            std::lock_guard<std::recursive_mutex> lock(OpenList().mLock);
            if (mpImpl->mbListed) {
                OpenList().mList.Remove(mpImpl);
                OpenList().mList.AddTail(mpImpl);
            }
        }
    }
    ++mStreamCount;
    return true;
}

void SoundData::ReleaseStream(Sound* sound) {
    const int before = mStreamCount--;
    if (before == 1 && sound != nullptr && sound->IsVoice() && (mFlags & kFlagDoNotClose) == 0)
        CloseImpl();
}

int SoundData::TrimMemory(bool force) {
    std::lock_guard<std::recursive_mutex> trim(TrimLock());
    static bool sbTrimming = false;
    if (sbTrimming)
        return 0;
    const int before = LibraryAllocation();
    if (before <= kTrimThreshold && !force)
        return 0;
    sbTrimming = true;
    {
        std::lock_guard<std::recursive_mutex> lock(OpenList().mLock);
        SoundDataImpl* impl = OpenList().mList.GetHead();
        while (impl != nullptr) {
            SoundDataImpl* next = LinkedList<SoundDataImpl, 0>::Next(impl);
            SoundData* owner = impl->mpOwner;
            if (owner->mStreamCount != 0) {
                impl = next;
                continue;
            }
            if ((owner->mFlags & kFlagDoNotClose) == 0)
                owner->DestroyImpl();
            if (!force && LibraryAllocation() <= kTrimThreshold)
                break;
            impl = next;
        }
    }
    sbTrimming = false;
    return before - LibraryAllocation();
}

void SoundData::CloseAll() {
    std::lock_guard<std::recursive_mutex> lock(OpenList().mLock);
    while (SoundDataImpl* impl = OpenList().mList.GetHead())
        impl->mpOwner->DestroyImpl();
}

int SoundData::GetOpenCount() {
    std::lock_guard<std::recursive_mutex> lock(OpenList().mLock);
    return OpenList().mList.GetCount();
}

// Operations ------------------------------------------------------------------------------

MetaOpResult SoundData::MetaOperation_Load(void*, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* request = static_cast<Meta::LoadRequest*>(userData);
    if (request == nullptr)
        return eMetaOp_Fail;
    const String found = ResolveName(request->mFileName);
    if (found.empty())
        return eMetaOp_Fail;
    auto* data = new SoundData(found);
    if (data == nullptr)
        return eMetaOp_Fail;
    request->mpObject = data;
    request->mbLoaded = true;
    return eMetaOp_Succeed;
}

MetaOpResult SoundData::MetaOperation_Locate(void*, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* request = static_cast<HandleObjectInfo::LocateRequest*>(userData);
    if (request == nullptr)
        return eMetaOp_Fail;
    request->mbFound = !ResolveName(request->mFileName).empty();
    return eMetaOp_Succeed;
}

MetaOpResult SoundData::MetaOperation_AddToCache(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                 void* userData) {
    if (object == nullptr)
        return eMetaOp_Fail;
    static_cast<SoundData*>(object)->mpCacheRecord = static_cast<HandleObjectInfo*>(userData);
    return eMetaOp_Succeed;
}

MetaOpResult SoundData::MetaOperation_LoadDependencies(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                       void*) {
    if (object == nullptr)
        return eMetaOp_Fail;
    static_cast<SoundData*>(object)->OpenImpl();
    return eMetaOp_Succeed;
}

MetaOpResult SoundData::MetaOperation_GetLength(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                void* userData) {
    if (object == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    *static_cast<float*>(userData) = static_cast<SoundData*>(object)->GetLength();
    return eMetaOp_Succeed;
}

MetaOpResult SoundData::MetaOperation_Play(void* object, MetaClassDescription*, MetaMemberDescription*,
                                           void* userData) {
    auto* data = static_cast<SoundData*>(object);
    auto* context = static_cast<ChorePlayContext*>(userData);
    if (data == nullptr || context == nullptr || context->mpController == nullptr)
        return eMetaOp_Fail;
    Sound* sound = Sound::Attach(context->mpController, Handle<SoundData>(data->mpCacheRecord));
    if (sound == nullptr)
        return eMetaOp_Fail;
    if (context->mpResource != nullptr) {
        sound->mpPanValue = context->mpResource->FindValue(Symbol("pan"));
        sound->mpPitchValue = context->mpResource->FindValue(Symbol("pitch"));
    }
    return eMetaOp_Succeed;
}

MetaOpResult SoundData::MetaOperation_Statistics(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                 void* userData) {
    auto* data = static_cast<SoundData*>(object);
    auto* figures = static_cast<PropertySet*>(userData);
    if (data == nullptr || figures == nullptr)
        return eMetaOp_Fail;
    const Symbol countKey("Number of Sounds");
    const Symbol lengthKey("Sound Length");
    int count = 0;
    float length = 0.0f;
    figures->GetKeyValue<int>(countKey, count, true);
    figures->GetKeyValue<float>(lengthKey, length, true);
    figures->SetKeyValue<int>(countKey, count + 1, true);
    figures->SetKeyValue<float>(lengthKey, length + data->GetLength(), true);
    return eMetaOp_Succeed;
}

MetaOpResult SoundData::MetaOperation_Reserved30(void*, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    if (userData != nullptr)
        *static_cast<int*>(userData) = 0;
    return eMetaOp_Succeed;
}
