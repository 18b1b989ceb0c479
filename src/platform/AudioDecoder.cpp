#include "platform/AudioDecoder.h"

#include "platform/AudioDecoderBackend.h"

#include "platform/DebugOutput.h"
#include "platform/PlatformFile.h"

#include <dlfcn.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>

namespace Audio {

namespace {

Result AudioDiskOpen(const char* name, uint32_t* fileSize, void** handle) {
    const PlatformFile::Handle file = PlatformFile::Open(name, PlatformFile::eModeRead);
    if (file == PlatformFile::kNoHandle) {
        return eErrFileNotFound;
    }
    const uint32_t size = PlatformFile::GetSize(file);
    if (size == PlatformFile::kInvalidSize) {
        PlatformFile::Close(file);
        return eErrFileBad;
    }
    *fileSize = size;
    *handle = reinterpret_cast<void*>(static_cast<intptr_t>(file));
    return eOk;
}

PlatformFile::Handle AudioDiskHandle(void* handle) {
    return static_cast<PlatformFile::Handle>(reinterpret_cast<intptr_t>(handle));
}

Result AudioDiskClose(void* handle) {
    return PlatformFile::Close(AudioDiskHandle(handle)) ? eOk : eErrFileBad;
}

Result AudioDiskRead(void* handle, void* buffer, uint32_t size, uint32_t* bytesRead) {
    if (!PlatformFile::Read(AudioDiskHandle(handle), buffer, size, bytesRead)) {
        return eErrFileBad;
    }
    return *bytesRead < size ? eErrFileEof : eOk;
}

Result AudioDiskSeek(void* handle, uint32_t position) {
    if (position > static_cast<uint32_t>(INT32_MAX)) {
        return eErrFileBad;
    }
    return PlatformFile::Seek(AudioDiskHandle(handle), static_cast<int32_t>(position), PlatformFile::eSeekBegin) ==
                   PlatformFile::kInvalidPosition
               ? eErrFileBad
               : eOk;
}

} // namespace

FileFunctions FileFunctions::Disk() {
    return FileFunctions{AudioDiskOpen, AudioDiskClose, AudioDiskRead, AudioDiskSeek};
}

AudioDecoderFile::~AudioDecoderFile() {
    if (open) {
        files.close(handle);
    }
}

uint32_t AudioDecoderFile::Read(void* buffer, uint32_t size) {
    if (size == 0 || error != eOk || position >= length) {
        return 0;
    }
    const uint32_t wanted = std::min(size, length - position);
    const uint32_t at = offset + position;
    if (!physicalKnown || physical != at) {
        const Result seek = files.seek(handle, at);
        if (seek != eOk) {
            error = seek;
            return 0;
        }
    }
    uint32_t got = 0;
    const Result read = files.read(handle, buffer, wanted, &got);
    got = std::min(got, wanted); // a callback claiming more than it was asked is not believed
    if (read == eErrFileEof) {
        ended = true;
        // Whatever follows is not there: the data ends here.
        length = position + got;
    } else if (read != eOk) {
        error = read;
        physicalKnown = false;
        return 0;
    }
    position += got;
    physical = at + got;
    physicalKnown = true;
    return got;
}

bool AudioDecoderFile::ReadAll(const char* name, uint32_t limit, std::vector<uint8_t>* bytes) {
    if (length > limit) {
        DebugOutput::Printf("Audio: cannot decode \"%s\": %u bytes is more than the %u it may have\n", name, length,
                            limit);
        return false;
    }
    bytes->assign(length, 0);
    position = 0;
    uint32_t got = 0;
    while (got < bytes->size()) {
        const uint32_t read = Read(bytes->data() + got, static_cast<uint32_t>(bytes->size()) - got);
        if (read == 0) {
            break;
        }
        got += read;
    }
    if (error != eOk) {
        DebugOutput::Printf("Audio: reading \"%s\" failed\n", name);
        return false;
    }
    bytes->resize(got);
    return true;
}

namespace {

AudioDecoderFile* AudioFileOf(void* user) {
    return static_cast<AudioDecoderFile*>(user);
}

sf_count_t AudioDecoderFileLength(void* user) {
    return AudioFileOf(user)->length;
}

sf_count_t AudioDecoderFileSeek(sf_count_t offset, int whence, void* user) {
    AudioDecoderFile* file = AudioFileOf(user);
    sf_count_t target = offset;
    if (whence == SEEK_CUR) {
        target += file->position;
    } else if (whence == SEEK_END) {
        target += file->length;
    }
    if (target < 0 || target > file->length) {
        return -1;
    }
    file->position = static_cast<uint32_t>(target);
    return target;
}

sf_count_t AudioDecoderFileTell(void* user) {
    return AudioFileOf(user)->position;
}

sf_count_t AudioDecoderFileRead(void* buffer, sf_count_t count, void* user) {
    if (count <= 0) {
        return 0;
    }
    return AudioFileOf(user)->Read(buffer, static_cast<uint32_t>(std::min<sf_count_t>(count, UINT32_MAX)));
}

sf_count_t AudioDecoderFileWrite(const void* /*buffer*/, sf_count_t /*count*/, void* /*user*/) {
    return 0;
}

// libsndfile, loaded by the first decoder instead of at process start: a run that plays no
// sound never maps it (nor the codec libraries it pulls in). Kept for the life of the process.
struct SndFileEntries {
    decltype(&::sf_open_virtual) mOpenVirtual = nullptr;
    decltype(&::sf_error) mError = nullptr;
    decltype(&::sf_error_number) mErrorNumber = nullptr;
    decltype(&::sf_readf_short) mReadShort = nullptr;
    decltype(&::sf_seek) mSeek = nullptr;
    decltype(&::sf_close) mClose = nullptr;
};

constexpr const char kSndFileLibraryName[] = "libsndfile.so.1";

template <class F> bool FindSndFileEntry(void* library, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(library, name));
    return out != nullptr;
}

// Null, with the reason, when the library or one of its entry points is missing. Any thread.
const SndFileEntries* LoadSndFile(std::string* error) {
    static std::once_flag sOnce;
    static SndFileEntries sEntries;
    static bool sbLoaded = false;
    static std::string sError;
    std::call_once(sOnce, [] {
        void* library = dlopen(kSndFileLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* reason = dlerror();
            sError = reason != nullptr ? reason : std::string("cannot load ") + kSndFileLibraryName;
            return;
        }
        sbLoaded = FindSndFileEntry(library, "sf_open_virtual", sEntries.mOpenVirtual) &&
                   FindSndFileEntry(library, "sf_error", sEntries.mError) &&
                   FindSndFileEntry(library, "sf_error_number", sEntries.mErrorNumber) &&
                   FindSndFileEntry(library, "sf_readf_short", sEntries.mReadShort) &&
                   FindSndFileEntry(library, "sf_seek", sEntries.mSeek) &&
                   FindSndFileEntry(library, "sf_close", sEntries.mClose);
        if (!sbLoaded)
            sError = std::string(kSndFileLibraryName) + " lacks an entry point the decoder needs";
    });
    if (!sbLoaded && error != nullptr)
        *error = sError;
    return sbLoaded ? &sEntries : nullptr;
}

// libsndfile's back end: everything it reads, and raw samples.
class SndFileBackend final : public AudioDecoderBackend {
public:
    SndFileBackend(const SndFileEntries& library, SNDFILE* file, AudioDecoderFile& source)
        : mLibrary(library), mpFile(file), mSource(source) {}
    ~SndFileBackend() override { mLibrary.mClose(mpFile); }

    uint32_t Read(int16_t* out, uint32_t frames, Result* error) override {
        const sf_count_t got = mLibrary.mReadShort(mpFile, out, frames);
        if (mSource.error != eOk) {
            *error = mSource.error;
        }
        return got > 0 ? static_cast<uint32_t>(got) : 0;
    }
    bool Seek(uint64_t frame) override { return mLibrary.mSeek(mpFile, static_cast<sf_count_t>(frame), SEEK_SET) >= 0; }

private:
    const SndFileEntries& mLibrary;
    SNDFILE* mpFile;
    AudioDecoderFile& mSource;
};

// Opens data that is neither MIDI nor raw: libsndfile first, then the module player for what
// libsndfile does not recognise.
Result OpenSampledOrModule(const char* name, AudioDecoderFile& file, const std::vector<uint8_t>& head,
                           std::unique_ptr<AudioDecoderBackend>* backend, AudioDecoderFormat* format) {
    std::string missing;
    const SndFileEntries* sndFileLibrary = LoadSndFile(&missing);
    int code = SF_ERR_UNRECOGNISED_FORMAT;
    if (sndFileLibrary != nullptr) {
        SF_INFO sfInfo{};
        SF_VIRTUAL_IO io{AudioDecoderFileLength, AudioDecoderFileSeek, AudioDecoderFileRead, AudioDecoderFileWrite,
                         AudioDecoderFileTell};
        file.position = 0;
        if (SNDFILE* sndFile = sndFileLibrary->mOpenVirtual(&io, SFM_READ, &sfInfo, &file)) {
            *backend = std::make_unique<SndFileBackend>(*sndFileLibrary, sndFile, file);
            if (sfInfo.channels < 1 || sfInfo.channels > 8 || sfInfo.samplerate < 1 || sfInfo.frames < 0) {
                DebugOutput::Printf("Audio: cannot decode \"%s\": %d channels at %d Hz\n", name, sfInfo.channels,
                                    sfInfo.samplerate);
                return eErrBadData;
            }
            *format = AudioDecoderFormat{sfInfo.channels, sfInfo.samplerate, static_cast<uint64_t>(sfInfo.frames)};
            return eOk;
        }
        if (file.error != eOk) {
            return file.error;
        }
        code = sndFileLibrary->mError(nullptr);
        if (code != SF_ERR_UNRECOGNISED_FORMAT) {
            DebugOutput::Printf("Audio: cannot decode \"%s\": %s\n", name, sndFileLibrary->mErrorNumber(code));
            return eErrBadData;
        }
    }
    std::string moduleMissing;
    if (ProbeModuleData(head.data(), head.size(), file.length, &moduleMissing)) {
        return OpenModuleBackend(name, file, backend, format);
    }
    if (sndFileLibrary == nullptr) {
        DebugOutput::Printf("Audio: cannot decode \"%s\": %s\n", name, missing.c_str());
    } else if (!moduleMissing.empty()) {
        DebugOutput::Printf("Audio: cannot decode \"%s\": %s; %s\n", name, sndFileLibrary->mErrorNumber(code),
                            moduleMissing.c_str());
    } else {
        DebugOutput::Printf("Audio: cannot decode \"%s\": %s\n", name, sndFileLibrary->mErrorNumber(code));
    }
    return eErrUnsupported;
}

} // namespace

AudioDecoder::~AudioDecoder() {
    // The back end may still close through the file.
    mpBackend.reset();
}

Result AudioDecoder::Open(const char* name, uint32_t mode, const CreateSoundExInfo* info, const FileFunctions& files,
                          std::unique_ptr<AudioDecoder>* decoder) {
    if (!decoder) {
        return eErrInvalidParam;
    }
    decoder->reset();
    if (!name) {
        return eErrInvalidParam;
    }
    FileFunctions chosen = files;
    if (info && info->useropen && info->userclose && info->userread && info->userseek) {
        chosen = FileFunctions{info->useropen, info->userclose, info->userread, info->userseek};
    }
    if (!chosen.IsComplete()) {
        return eErrInvalidParam;
    }
    const bool raw = (mode & eModeOpenRaw) != 0;
    SF_INFO rawInfo{};
    if (raw) {
        if (!info || info->numChannels < 1 || info->numChannels > 8 || info->defaultFrequency < 1 ||
            (info->format != eFormatPcm16 && info->format != eFormatPcm8)) {
            return eErrInvalidParam;
        }
        rawInfo.channels = info->numChannels;
        rawInfo.samplerate = info->defaultFrequency;
        rawInfo.format =
            SF_FORMAT_RAW | SF_ENDIAN_LITTLE | (info->format == eFormatPcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_S8);
    }

    std::unique_ptr<AudioDecoder> made(new AudioDecoder());
    made->mName = name;
    made->mpFile = std::make_unique<AudioDecoderFile>();
    AudioDecoderFile& file = *made->mpFile;
    file.files = chosen;
    uint32_t fileSize = 0;
    const Result opened = chosen.open(name, &fileSize, &file.handle);
    if (opened != eOk) {
        return opened == eErrFileNotFound ? eErrFileNotFound : eErrFileBad;
    }
    file.open = true;
    const uint32_t offset = info ? info->fileOffset : 0;
    if (offset > fileSize) {
        DebugOutput::Printf("Audio: \"%s\" starts at byte %u of a file of %u bytes\n", name, offset, fileSize);
        return eErrBadData;
    }
    file.offset = offset;
    file.length = fileSize - offset;
    if (info && info->length != 0) {
        file.length = std::min(file.length, info->length);
    }

    AudioDecoderFormat format;
    Result result = eOk;
    if (raw) {
        std::string missing;
        const SndFileEntries* sndFileLibrary = LoadSndFile(&missing);
        if (sndFileLibrary == nullptr) {
            DebugOutput::Printf("Audio: cannot decode \"%s\": %s\n", name, missing.c_str());
            return eErrUnsupported;
        }
        SF_VIRTUAL_IO io{AudioDecoderFileLength, AudioDecoderFileSeek, AudioDecoderFileRead, AudioDecoderFileWrite,
                         AudioDecoderFileTell};
        SNDFILE* sndFile = sndFileLibrary->mOpenVirtual(&io, SFM_READ, &rawInfo, &file);
        if (!sndFile) {
            if (file.error != eOk) {
                return file.error;
            }
            DebugOutput::Printf("Audio: cannot decode \"%s\": %s\n", name,
                                sndFileLibrary->mErrorNumber(sndFileLibrary->mError(nullptr)));
            return eErrBadData;
        }
        made->mpBackend = std::make_unique<SndFileBackend>(*sndFileLibrary, sndFile, file);
        format = AudioDecoderFormat{rawInfo.channels, rawInfo.samplerate, static_cast<uint64_t>(rawInfo.frames)};
    } else {
        // The first bytes tell MIDI and modules apart from what libsndfile reads.
        std::vector<uint8_t> head(std::min<size_t>(kAudioHeadBytes, file.length));
        head.resize(file.Read(head.data(), static_cast<uint32_t>(head.size())));
        if (file.error != eOk) {
            return file.error;
        }
        file.position = 0;
        if (IsMidiData(head.data(), head.size())) {
            result = OpenMidiBackend(name, file, &made->mpBackend, &format);
        } else {
            result = OpenSampledOrModule(name, file, head, &made->mpBackend, &format);
        }
    }
    if (result != eOk) {
        return result;
    }
    made->mChannels = format.channels;
    made->mFrequency = format.frequency;
    made->mFrames = std::min<uint64_t>(format.frames, kAudioMaxDecoderFrames);
    *decoder = std::move(made);
    return eOk;
}

uint32_t AudioDecoder::Read(int16_t* out, uint32_t frames) {
    if (!mpBackend || frames == 0 || mError != eOk) {
        return 0;
    }
    Result error = eOk;
    const uint32_t got = mpBackend->Read(out, frames, &error);
    if (error != eOk) {
        mError = error;
    }
    return got;
}

bool AudioDecoder::Seek(uint64_t frame) {
    if (!mpBackend || mError != eOk) {
        return false;
    }
    return mpBackend->Seek(frame);
}

} // namespace Audio
