#pragma once

#include "platform/AudioTypes.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Sound files in memory for the sound library's tests: encoded by libsndfile into a byte
// vector, then served to the library by name through file callbacks that can also be told to
// fail. The callbacks take no user data, so the files live in one process-wide table.
namespace AudioTestFiles {

// Encodes interleaved samples in a libsndfile format (SF_FORMAT_WAV | SF_FORMAT_PCM_16, ...).
// Empty when this libsndfile cannot write the format.
inline std::vector<uint8_t> Encode(int format, int channels, int rate, const std::vector<int16_t>& samples) {
    struct Sink {
        std::vector<uint8_t> bytes;
        sf_count_t position = 0;
    } sink;
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* user) -> sf_count_t { return static_cast<Sink*>(user)->bytes.size(); };
    io.seek = [](sf_count_t offset, int whence, void* user) -> sf_count_t {
        auto* s = static_cast<Sink*>(user);
        const sf_count_t base = whence == SEEK_CUR ? s->position : whence == SEEK_END ? sf_count_t(s->bytes.size()) : 0;
        s->position = base + offset;
        return s->position;
    };
    io.read = [](void* buffer, sf_count_t count, void* user) -> sf_count_t {
        auto* s = static_cast<Sink*>(user);
        const sf_count_t left = std::max<sf_count_t>(0, sf_count_t(s->bytes.size()) - s->position);
        const sf_count_t n = std::min(count, left);
        std::memcpy(buffer, s->bytes.data() + s->position, size_t(n));
        s->position += n;
        return n;
    };
    io.write = [](const void* buffer, sf_count_t count, void* user) -> sf_count_t {
        auto* s = static_cast<Sink*>(user);
        if (size_t(s->position + count) > s->bytes.size()) {
            s->bytes.resize(size_t(s->position + count));
        }
        std::memcpy(s->bytes.data() + s->position, buffer, size_t(count));
        s->position += count;
        return count;
    };
    io.tell = [](void* user) -> sf_count_t { return static_cast<Sink*>(user)->position; };
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    if (!sf_format_check(&info)) {
        return {};
    }
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    if (!file) {
        return {};
    }
    sf_writef_short(file, samples.data(), sf_count_t(samples.size()) / channels);
    sf_close(file);
    return sink.bytes;
}

// Raw little-endian 16-bit samples.
inline std::vector<uint8_t> RawPcm16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes;
    for (int16_t sample : samples) {
        const auto value = static_cast<uint16_t>(sample);
        bytes.push_back(static_cast<uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
    return bytes;
}

// How a served file misbehaves.
struct Faults {
    Audio::Result openResult = Audio::eOk; // non-eOk: open answers it
    // When set, reads stop at this many bytes of the file and answer eErrFileEof.
    bool shortReads = false;
    uint32_t readableBytes = 0;
    Audio::Result readResult = Audio::eOk; // non-eOk: every read answers it
};

struct Table {
    std::mutex mutex;
    std::map<std::string, std::pair<std::vector<uint8_t>, Faults>> files;
    int opens = 0;
    int closes = 0;
    // Over every file since Clear: bytes handed out by reads, and seeks.
    uint64_t bytesRead = 0;
    int seeks = 0;
};

inline Table& Files() {
    static Table table;
    return table;
}

inline void Add(const std::string& name, std::vector<uint8_t> bytes, Faults faults = {}) {
    std::lock_guard<std::mutex> lock(Files().mutex);
    Files().files[name] = {std::move(bytes), faults};
}

inline void Clear() {
    std::lock_guard<std::mutex> lock(Files().mutex);
    Files().files.clear();
    Files().opens = 0;
    Files().closes = 0;
    Files().bytesRead = 0;
    Files().seeks = 0;
}

struct OpenFile {
    std::vector<uint8_t> bytes;
    Faults faults;
    uint32_t position = 0;
};

inline Audio::Result Open(const char* name, uint32_t* fileSize, void** handle) {
    std::lock_guard<std::mutex> lock(Files().mutex);
    auto found = Files().files.find(name);
    if (found == Files().files.end()) {
        return Audio::eErrFileNotFound;
    }
    if (found->second.second.openResult != Audio::eOk) {
        return found->second.second.openResult;
    }
    auto* file = new OpenFile{found->second.first, found->second.second, 0};
    *fileSize = static_cast<uint32_t>(file->bytes.size());
    *handle = file;
    ++Files().opens;
    return Audio::eOk;
}

inline Audio::Result Close(void* handle) {
    delete static_cast<OpenFile*>(handle);
    std::lock_guard<std::mutex> lock(Files().mutex);
    ++Files().closes;
    return Audio::eOk;
}

inline Audio::Result Read(void* handle, void* buffer, uint32_t size, uint32_t* bytesRead) {
    auto* file = static_cast<OpenFile*>(handle);
    *bytesRead = 0;
    if (file->faults.readResult != Audio::eOk) {
        return file->faults.readResult;
    }
    uint32_t end = static_cast<uint32_t>(file->bytes.size());
    if (file->faults.shortReads) {
        end = std::min(end, file->faults.readableBytes);
    }
    const uint32_t available = file->position < end ? end - file->position : 0;
    const uint32_t n = std::min(size, available);
    std::memcpy(buffer, file->bytes.data() + file->position, n);
    file->position += n;
    *bytesRead = n;
    {
        std::lock_guard<std::mutex> lock(Files().mutex);
        Files().bytesRead += n;
    }
    return n < size ? Audio::eErrFileEof : Audio::eOk;
}

inline Audio::Result Seek(void* handle, uint32_t position) {
    static_cast<OpenFile*>(handle)->position = position;
    std::lock_guard<std::mutex> lock(Files().mutex);
    ++Files().seeks;
    return Audio::eOk;
}

inline uint64_t BytesRead() {
    std::lock_guard<std::mutex> lock(Files().mutex);
    return Files().bytesRead;
}

inline int Seeks() {
    std::lock_guard<std::mutex> lock(Files().mutex);
    return Files().seeks;
}

inline int OpenCount() {
    std::lock_guard<std::mutex> lock(Files().mutex);
    return Files().opens - Files().closes;
}

} // namespace AudioTestFiles
