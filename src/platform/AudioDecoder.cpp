#include "platform/AudioDecoder.h"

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

// The open file as the decoder sees it: positions count from the sound's first byte.
struct AudioDecoderFile {
    FileFunctions files;
    void* handle = nullptr;
    bool open = false;
    uint32_t offset = 0;
    uint32_t length = 0;   // bytes of the sound's data
    uint32_t position = 0; // within the sound's data
    // Where the file really is, so that sequential reads need no seek callback.
    bool physicalKnown = false;
    uint32_t physical = 0;
    bool ended = false; // a read callback answered eErrFileEof
    Result error = eOk;

    ~AudioDecoderFile() {
        if (open) {
            files.close(handle);
        }
    }
};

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
    AudioDecoderFile* file = AudioFileOf(user);
    if (count <= 0 || file->error != eOk || file->position >= file->length) {
        return 0;
    }
    const uint32_t wanted = static_cast<uint32_t>(std::min<sf_count_t>(count, file->length - file->position));
    const uint32_t physical = file->offset + file->position;
    if (!file->physicalKnown || file->physical != physical) {
        const Result seek = file->files.seek(file->handle, physical);
        if (seek != eOk) {
            file->error = seek;
            return 0;
        }
    }
    uint32_t got = 0;
    const Result read = file->files.read(file->handle, buffer, wanted, &got);
    got = std::min(got, wanted); // a callback claiming more than it was asked is not believed
    if (read == eErrFileEof) {
        file->ended = true;
        // Whatever follows is not there: the data ends here.
        file->length = file->position + got;
    } else if (read != eOk) {
        file->error = read;
        file->physicalKnown = false;
        return 0;
    }
    file->position += got;
    file->physical = physical + got;
    file->physicalKnown = true;
    return got;
}

sf_count_t AudioDecoderFileWrite(const void* /*buffer*/, sf_count_t /*count*/, void* /*user*/) {
    return 0;
}

SNDFILE* AudioSndFileOf(void* handle) {
    return static_cast<SNDFILE*>(handle);
}

// Frames a whole sound or a stream may have: 2^31 keeps every byte count in 64 bits and every
// frame index in the mixer's fixed point.
constexpr uint64_t kAudioMaxDecoderFrames = 0x80000000ull;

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

} // namespace

AudioDecoder::~AudioDecoder() {
    if (mpSndFile) {
        LoadSndFile(nullptr)->mClose(AudioSndFileOf(mpSndFile));
    }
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
    SF_INFO sfInfo{};
    if (raw) {
        if (!info || info->numChannels < 1 || info->numChannels > 8 || info->defaultFrequency < 1 ||
            (info->format != eFormatPcm16 && info->format != eFormatPcm8)) {
            return eErrInvalidParam;
        }
        sfInfo.channels = info->numChannels;
        sfInfo.samplerate = info->defaultFrequency;
        sfInfo.format =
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

    std::string missing;
    const SndFileEntries* sndFileLibrary = LoadSndFile(&missing);
    if (sndFileLibrary == nullptr) {
        DebugOutput::Printf("Audio: cannot decode \"%s\": %s\n", name, missing.c_str());
        return eErrUnsupported;
    }
    SF_VIRTUAL_IO io{AudioDecoderFileLength, AudioDecoderFileSeek, AudioDecoderFileRead, AudioDecoderFileWrite,
                     AudioDecoderFileTell};
    SNDFILE* sndFile = sndFileLibrary->mOpenVirtual(&io, SFM_READ, &sfInfo, &file);
    if (!sndFile) {
        if (file.error != eOk) {
            return file.error;
        }
        const int code = sndFileLibrary->mError(nullptr);
        DebugOutput::Printf("Audio: cannot decode \"%s\": %s\n", name, sndFileLibrary->mErrorNumber(code));
        return code == SF_ERR_UNRECOGNISED_FORMAT ? eErrUnsupported : eErrBadData;
    }
    made->mpSndFile = sndFile;
    if (sfInfo.channels < 1 || sfInfo.channels > 8 || sfInfo.samplerate < 1 || sfInfo.frames < 0) {
        DebugOutput::Printf("Audio: cannot decode \"%s\": %d channels at %d Hz\n", name, sfInfo.channels,
                            sfInfo.samplerate);
        return eErrBadData;
    }
    made->mChannels = sfInfo.channels;
    made->mFrequency = sfInfo.samplerate;
    made->mFrames = std::min<uint64_t>(static_cast<uint64_t>(sfInfo.frames), kAudioMaxDecoderFrames);
    *decoder = std::move(made);
    return eOk;
}

uint32_t AudioDecoder::Read(int16_t* out, uint32_t frames) {
    if (!mpSndFile || frames == 0 || mError != eOk) {
        return 0;
    }
    const sf_count_t got = LoadSndFile(nullptr)->mReadShort(AudioSndFileOf(mpSndFile), out, frames);
    if (mpFile->error != eOk) {
        mError = mpFile->error;
    }
    return got > 0 ? static_cast<uint32_t>(got) : 0;
}

bool AudioDecoder::Seek(uint64_t frame) {
    if (!mpSndFile || mError != eOk) {
        return false;
    }
    return LoadSndFile(nullptr)->mSeek(AudioSndFileOf(mpSndFile), static_cast<sf_count_t>(frame), SEEK_SET) >= 0;
}

} // namespace Audio
