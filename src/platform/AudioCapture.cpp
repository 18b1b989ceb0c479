#include "platform/AudioCapture.h"

#include "platform/DebugOutput.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kFrameBytes = 4; // 16-bit stereo
// The RIFF sizes are 32-bit: the capture stops short of them.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - kHeaderBytes;

// Installed by main for the run; global because the console writes its lines on any thread,
// with no path to main's objects.
constinit std::atomic<AudioCapture*> gpInstalledCapture{nullptr};

void PutU32(unsigned char* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

void PutU16(unsigned char* at, uint16_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void MakeHeader(unsigned char* header, int frequency, uint32_t dataBytes) {
    std::memcpy(header, "RIFF", 4);
    PutU32(header + 4, dataBytes + kHeaderBytes - 8);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutU32(header + 16, 16);
    PutU16(header + 20, 1); // PCM
    PutU16(header + 22, 2);
    PutU32(header + 24, static_cast<uint32_t>(frequency));
    PutU32(header + 28, static_cast<uint32_t>(frequency) * kFrameBytes);
    PutU16(header + 32, kFrameBytes);
    PutU16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    PutU32(header + 40, dataBytes);
}

} // namespace

bool AudioCapture::Open(const std::string& path, int frequency, std::string* error) {
    Close();
    std::lock_guard<std::mutex> lock(mMutex);
    if (frequency <= 0) {
        if (error != nullptr)
            *error = "no sample rate";
        return false;
    }
    mpFile = std::fopen(path.c_str(), "wb");
    if (mpFile != nullptr)
        mpLines = std::fopen((path + ".lines").c_str(), "wb");
    unsigned char header[kHeaderBytes];
    MakeHeader(header, frequency, 0);
    if (mpFile == nullptr || mpLines == nullptr || std::fwrite(header, 1, kHeaderBytes, mpFile) != kHeaderBytes ||
        std::fflush(mpFile) != 0) {
        if (error != nullptr)
            *error = std::strerror(errno);
        if (mpFile != nullptr)
            std::fclose(mpFile);
        if (mpLines != nullptr)
            std::fclose(mpLines);
        mpFile = mpLines = nullptr;
        return false;
    }
    mPath = path;
    mFrequency = frequency;
    mFrames = 0;
    return true;
}

void AudioCapture::Close() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mpFile != nullptr)
        std::fclose(mpFile);
    if (mpLines != nullptr)
        std::fclose(mpLines);
    mpFile = mpLines = nullptr;
}

bool AudioCapture::IsOpen() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mpFile != nullptr;
}

bool AudioCapture::FailLocked(const char* what) {
    DebugOutput::Printf("Audio: %s the sound capture \"%s\" failed (%s): the capture ends\n", what, mPath.c_str(),
                        std::strerror(errno));
    std::fclose(mpFile);
    std::fclose(mpLines);
    mpFile = mpLines = nullptr;
    return false;
}

bool AudioCapture::Append(const int16_t* stereo, uint32_t frames) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mpFile == nullptr)
        return false;
    if (frames == 0)
        return true;
    if ((mFrames + frames) * kFrameBytes > kMaxDataBytes)
        return FailLocked("writing");
    // Little-endian samples whatever the machine's order.
    unsigned char bytes[4096];
    uint32_t done = 0;
    while (done < frames) {
        const uint32_t count = std::min<uint32_t>(frames - done, sizeof(bytes) / kFrameBytes);
        for (uint32_t i = 0; i < 2 * count; ++i)
            PutU16(bytes + 2 * i, static_cast<uint16_t>(stereo[2 * done + i]));
        if (std::fwrite(bytes, kFrameBytes, count, mpFile) != count)
            return FailLocked("writing");
        done += count;
    }
    mFrames += frames;
    unsigned char header[kHeaderBytes];
    MakeHeader(header, mFrequency, static_cast<uint32_t>(mFrames * kFrameBytes));
    if (std::fseek(mpFile, 0, SEEK_SET) != 0 || std::fwrite(header, 1, kHeaderBytes, mpFile) != kHeaderBytes ||
        std::fseek(mpFile, 0, SEEK_END) != 0 || std::fflush(mpFile) != 0)
        return FailLocked("writing");
    return true;
}

void AudioCapture::Mark(std::string_view text) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mpLines == nullptr)
        return;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    const double seconds = static_cast<double>(mFrames) / mFrequency;
    if (std::fprintf(mpLines, "%.4f\t%.*s\n", seconds, static_cast<int>(text.size()), text.data()) < 0 ||
        std::fflush(mpLines) != 0)
        FailLocked("marking a line in");
}

uint64_t AudioCapture::GetFrames() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFrames;
}

AudioCapture* AudioCapture::Get() {
    return gpInstalledCapture.load();
}

void AudioCapture::Set(AudioCapture* capture) {
    gpInstalledCapture.store(capture);
}
