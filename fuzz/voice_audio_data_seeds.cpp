// Writes the seed corpus of the voice_audio_data fuzz target: voice files of each mode, plain
// and enciphered, and an audio-data file, as the engine writes them, each behind the byte that
// picks the file kind and how it is read. Usage: voice_audio_data_seeds <folder>
// (fuzz/corpus/voice_audio_data/)
#include "media/AudioData.h"
#include "meta/MetaHooks.h"
#include "seed_files.h"
#include "testsupport/AudioTestFiles.h"
#include "testsupport/VoiceTestFiles.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    RegisterMetaTypes();
    int failures = 0;
    const auto seed = [&](const char* name, char choice, const std::string& file) {
        if (file.empty() || !WriteSeed(argv[1], name, std::string(1, choice) + file)) {
            std::fprintf(stderr, "cannot write %s\n", name);
            ++failures;
        }
    };
    const int rates[] = {8000, 16000, 32000};
    for (int mode = 0; mode < 3; ++mode) {
        VoiceTestFiles::Voice voice;
        voice.mMode = mode;
        voice.mRate = rates[mode];
        voice.mPackets = VoiceTestFiles::EncodePackets(
            mode, VoiceTestFiles::Speech(12 * VoiceTestFiles::FrameSamples(mode), rates[mode]), 4);
        const std::string name = "mode" + std::to_string(mode) + ".vox";
        seed(name.c_str(), static_cast<char>(0x10), VoiceTestFiles::VoxFile(voice));
    }
    VoiceTestFiles::Voice enciphered;
    enciphered.mbEncrypted = true;
    enciphered.mPackets = VoiceTestFiles::EncodePackets(0, VoiceTestFiles::Speech(66 * 160, 8000), 2);
    seed("enciphered.vox", static_cast<char>(0x02), VoiceTestFiles::VoxFile(enciphered));

    std::vector<int16_t> tone(4000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(7000.0 * std::sin(static_cast<double>(i) * 0.07));
    const std::vector<uint8_t> ogg = AudioTestFiles::Encode(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050, tone);
    AudioData header;
    header.mFilename = "tone.wav";
    header.mLength = 4000.0f / 22050.0f;
    header.mFormat.mChannels = 1;
    header.mFormat.mSamplesPerSec = 22050;
    header.mFormat.mBitsPerSample = 16;
    if (!ogg.empty())
        seed("tone.aud", static_cast<char>(0x13),
             VoiceTestFiles::PayloadFileBytes(header, &AudioData::MetaOperation_Serialize,
                                              std::string(ogg.begin(), ogg.end())));
    return failures == 0 ? 0 : 1;
}
