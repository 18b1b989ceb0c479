#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

// The engine's own mix written to a WAV file (16-bit stereo) as it is made, and beside it, in
// "<file>.lines", lines of text each stamped with the seconds of sound written before it (the
// console's lines): a record of what a player hears, in step with whatever clock drives the mix
// (the audio system mixes by its clock while a capture is set), however fast the machine runs.
//
// The header's sizes are brought up to date with every write, so the file is a whole WAV file
// at any moment. A write that fails says so once (DebugOutput) and ends the capture. Any thread.
class AudioCapture {
public:
    AudioCapture() = default;
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;
    ~AudioCapture() { Close(); }

    // Creates (or empties) the file and its lines file; false, with the reason in *error.
    bool Open(const std::string& path, int frequency, std::string* error);
    void Close();
    bool IsOpen() const;
    // Appends frames of interleaved stereo; false when nothing is open or the write failed.
    bool Append(const int16_t* stereo, uint32_t frames);
    // Writes "<seconds>\t<text>" to the lines file, seconds with four decimals; a trailing line
    // break of the text is dropped.
    void Mark(std::string_view text);
    uint64_t GetFrames() const;

    // The process's capture, which the console's writer marks its lines in; null: none. The
    // caller keeps ownership.
    static AudioCapture* Get();
    static void Set(AudioCapture* capture);

private:
    bool FailLocked(const char* what);

    mutable std::mutex mMutex;
    std::FILE* mpFile = nullptr;
    std::FILE* mpLines = nullptr;
    std::string mPath;
    int mFrequency = 0;
    uint64_t mFrames = 0;
};
