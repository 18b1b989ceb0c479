// Sounds made from code: the chime, the rooms' loops, the footsteps and the spoken lines. Voices
// are vowel sounds, one per syllable of the line's text, coded by Speex as the engine's voice
// files ("vox"); the character's lines get a lip-sync animation opening the jaw on each of them.
#include "DemoFiles.h"
#include "DemoLines.h"

#include "testsupport/VoiceTestFiles.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979;

std::string WavBytes(std::uint32_t rate, const std::vector<std::int16_t>& samples) {
    std::string bytes;
    auto put32 = [&bytes](std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    auto put16 = [&bytes](std::uint32_t value) {
        bytes.push_back(static_cast<char>(value & 0xFF));
        bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
    };
    const auto frames = static_cast<std::uint32_t>(samples.size());
    bytes += "RIFF";
    put32(36 + frames * 2);
    bytes += "WAVEfmt ";
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    bytes += "data";
    put32(frames * 2);
    for (std::int16_t sample : samples)
        put16(static_cast<std::uint16_t>(sample));
    return bytes;
}

std::int16_t Clamp16(double value) {
    return static_cast<std::int16_t>(value > 32767.0 ? 32767.0 : value < -32768.0 ? -32768.0 : value);
}

// A short chime: 0.3 s of 16-bit mono at 22050 Hz, a 441 Hz triangle fading out linearly.
// Integer arithmetic only.
std::string ChimeBytes() {
    constexpr std::uint32_t kRate = 22050;
    constexpr std::uint32_t kFrames = kRate * 3 / 10;
    constexpr std::uint32_t kPeriod = kRate / 441;
    std::vector<std::int16_t> samples;
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        const auto phase = static_cast<std::int32_t>(i % kPeriod);
        const auto half = static_cast<std::int32_t>(kPeriod / 2);
        const std::int32_t triangle = (phase < half ? phase : static_cast<std::int32_t>(kPeriod) - phase) * 4 * 8000 /
                                          static_cast<std::int32_t>(kPeriod) -
                                      8000;
        samples.push_back(static_cast<std::int16_t>(triangle * static_cast<std::int32_t>(kFrames - i) /
                                                    static_cast<std::int32_t>(kFrames)));
    }
    return WavBytes(kRate, samples);
}

// The reading room's loop: 4 s of the lamp's mains hum (whole cycles, so the loop has no seam)
// under a soft, slowly breathing noise.
std::string RoomLoopBytes() {
    constexpr std::uint32_t kRate = 22050;
    const std::uint32_t frames = kRate * 4;
    DemoNoise noise(11);
    std::vector<std::int16_t> samples;
    double low = 0.0;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        low += 0.02 * (noise.Next() - low);
        const double breath = 0.6 + 0.4 * std::sin(2.0 * kPi * t / 4.0);
        const double hum = 900.0 * std::sin(2.0 * kPi * 60.0 * t) + 450.0 * std::sin(2.0 * kPi * 120.0 * t);
        samples.push_back(Clamp16(hum + 9000.0 * low * breath));
    }
    return WavBytes(kRate, samples);
}

// The hall's loop: rain on a window, a hiss with drops.
std::string HallLoopBytes() {
    constexpr std::uint32_t kRate = 22050;
    const std::uint32_t frames = kRate * 4;
    DemoNoise noise(23);
    DemoNoise drops(29);
    std::vector<std::int16_t> samples;
    double hiss = 0.0;
    double drop = 0.0;
    for (std::uint32_t i = 0; i < frames; ++i) {
        hiss += 0.3 * (noise.Next() - hiss);
        if (drops.Next() > 0.9985f)
            drop = 1.0;
        drop *= 0.995;
        samples.push_back(Clamp16(2200.0 * hiss + 5000.0 * drop * noise.Next()));
    }
    return WavBytes(kRate, samples);
}

// A footstep: a low thud and a scuff, 0.15 s.
std::string StepBytes(std::uint32_t seed, double pitch) {
    constexpr std::uint32_t kRate = 22050;
    const std::uint32_t frames = kRate * 15 / 100;
    DemoNoise noise(seed);
    std::vector<std::int16_t> samples;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double decay = std::exp(-t * 35.0);
        samples.push_back(Clamp16(decay * (9000.0 * std::sin(2.0 * kPi * pitch * t) + 3000.0 * noise.Next())));
    }
    return WavBytes(kRate, samples);
}

// --- Voices ---------------------------------------------------------------------------------

constexpr int kVoiceRate = 16000; // Speex wideband
constexpr int kVoiceFrame = 320;  // samples per packet
// The RMS of a syllable's tone at the height of its envelope: 0.15 of full scale.
constexpr double kSyllableLoudness = 0.15 * 32767.0;

struct Speaker {
    double mPitch;  // Hz
    double mBuzz;   // weight of the odd harmonics (the lamp hums)
    double mJitter; // creak
};

Speaker SpeakerOf(const char* name) {
    const std::string who(name);
    if (who == "Lamp")
        return {210.0, 0.6, 0.0};
    if (who == "Chair")
        return {85.0, 0.0, 0.08};
    return {125.0, 0.0, 0.0};
}

// Formants of a vowel letter.
void Formants(char vowel, double& f1, double& f2) {
    switch (std::tolower(static_cast<unsigned char>(vowel))) {
    case 'a':
        f1 = 800.0, f2 = 1200.0;
        break;
    case 'e':
        f1 = 500.0, f2 = 1800.0;
        break;
    case 'i':
    case 'y':
        f1 = 320.0, f2 = 2300.0;
        break;
    case 'o':
        f1 = 500.0, f2 = 900.0;
        break;
    default:
        f1 = 350.0, f2 = 800.0;
        break;
    }
}

bool IsVowel(char c) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == 'a' || lower == 'e' || lower == 'i' || lower == 'o' || lower == 'u' || lower == 'y';
}

struct Syllable {
    double mStart;
    double mLength;
    char mVowel;
};

// The syllables of a text (one per group of vowels of a word), with pauses between words and
// longer ones after punctuation; the total length in seconds.
std::vector<Syllable> Syllables(const std::string& text, double& total) {
    std::vector<Syllable> out;
    double at = 0.12;
    bool inVowels = false;
    bool inWord = false;
    for (char c : text) {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            inWord = true;
            if (IsVowel(c) && !inVowels) {
                const double length = 0.15 + 0.02 * static_cast<double>(c % 3);
                out.push_back({at, length, c});
                at += length + 0.03;
            }
            inVowels = IsVowel(c);
        } else {
            if (inWord)
                at += 0.07;
            if (c == '.' || c == ',' || c == '!' || c == '?')
                at += 0.2;
            inWord = false;
            inVowels = false;
        }
    }
    total = at + 0.1;
    return out;
}

// Whole packets of samples.
std::vector<std::int16_t> Speak(const DemoLine& line, std::vector<Syllable>& syllables) {
    double total = 0.0;
    syllables = Syllables(line.mpText, total);
    const auto frames = (static_cast<int>(total * kVoiceRate) + kVoiceFrame - 1) / kVoiceFrame * kVoiceFrame;
    std::vector<double> mix(static_cast<std::size_t>(frames), 0.0);
    const Speaker speaker = SpeakerOf(line.mpSpeaker);
    const bool question = std::string(line.mpText).back() == '?';
    DemoNoise jitter(static_cast<std::uint32_t>(line.mID));
    for (std::size_t s = 0; s < syllables.size(); ++s) {
        const Syllable& syllable = syllables[s];
        double f1 = 0.0;
        double f2 = 0.0;
        Formants(syllable.mVowel, f1, f2);
        // The pitch falls through a statement and rises at the end of a question.
        const double progress = static_cast<double>(s) / static_cast<double>(syllables.size());
        double pitch = speaker.mPitch * (1.1 - 0.2 * progress);
        if (question && s + 1 == syllables.size())
            pitch *= 1.3;
        const auto first = static_cast<int>(syllable.mStart * kVoiceRate);
        const auto count = static_cast<int>(syllable.mLength * kVoiceRate);
        std::vector<double> tone;
        double phase = 0.0;
        double energy = 0.0;
        for (int i = 0; i < count && first + i < frames; ++i) {
            phase += 2.0 * kPi * pitch * (1.0 + speaker.mJitter * jitter.Next()) / kVoiceRate;
            double value = 0.0;
            for (int k = 1; k * pitch < 3500.0; ++k) {
                const double f = k * pitch;
                double weight = std::exp(-((f - f1) / 180.0) * ((f - f1) / 180.0)) +
                                0.6 * std::exp(-((f - f2) / 220.0) * ((f - f2) / 220.0)) + 0.05;
                if (k % 2 == 1)
                    weight += speaker.mBuzz / k;
                value += weight * std::sin(phase * k);
            }
            tone.push_back(value);
            energy += value * value;
        }
        // Harmonics that happen to fall on a formant would make one vowel several times louder
        // than the next: every syllable is brought to the same loudness.
        const double rms = tone.empty() ? 0.0 : std::sqrt(energy / static_cast<double>(tone.size()));
        const double gain = rms > 0.0 ? kSyllableLoudness / rms : 0.0;
        for (std::size_t i = 0; i < tone.size(); ++i) {
            const double u = static_cast<double>(i) / count;
            const double envelope = std::sin(kPi * u) * (u < 0.1 ? u * 10.0 : 1.0);
            mix[static_cast<std::size_t>(first) + i] += gain * envelope * tone[i];
        }
    }
    std::vector<std::int16_t> samples;
    samples.reserve(mix.size());
    for (double value : mix)
        samples.push_back(Clamp16(value));
    return samples;
}

// The loudest 50 ms of a syllable, as RMS over full scale.
double SyllablePeakRms(const std::vector<std::int16_t>& samples, const Syllable& syllable) {
    constexpr int kWindow = kVoiceRate / 20;
    const auto first = static_cast<std::size_t>(syllable.mStart * kVoiceRate);
    const auto last = std::min(samples.size(), first + static_cast<std::size_t>(syllable.mLength * kVoiceRate));
    double loudest = 0.0;
    for (std::size_t at = first; at + kWindow <= last; at += kWindow / 5) {
        double energy = 0.0;
        for (std::size_t i = at; i < at + kWindow; ++i)
            energy += static_cast<double>(samples[i]) * samples[i];
        loudest = std::max(loudest, std::sqrt(energy / kWindow) / 32768.0);
    }
    return loudest;
}

// Empty when the coded voice's syllables are not within a fifth of each other's loudness.
std::string VoxBytes(const DemoLine& line, const std::vector<std::int16_t>& samples,
                     const std::vector<Syllable>& syllables) {
    VoiceTestFiles::Voice voice;
    voice.mMode = 1;
    voice.mRate = kVoiceRate;
    voice.mPackets = VoiceTestFiles::EncodePackets(voice.mMode, samples);
    const std::vector<std::int16_t> heard = VoiceTestFiles::DecodeAll(voice.mMode, voice.mPackets);
    double quietest = 1.0;
    double loudest = 0.0;
    for (const Syllable& syllable : syllables) {
        const double rms = SyllablePeakRms(heard, syllable);
        quietest = std::min(quietest, rms);
        loudest = std::max(loudest, rms);
    }
    if (!syllables.empty() && loudest > 1.2 * quietest) {
        std::fprintf(stderr, "make_demo: line %d's syllables range from %.3f to %.3f of full scale\n", line.mID,
                     quietest, loudest);
        return std::string();
    }
    return VoiceTestFiles::VoxFile(voice);
}

} // namespace

float DemoLineLength(const DemoLine& line) {
    std::vector<Syllable> syllables;
    return static_cast<float>(Speak(line, syllables).size()) / static_cast<float>(kVoiceRate);
}

void AddSoundFiles(DemoFiles& files) {
    files.emplace_back("demo_chime.wav", ChimeBytes());
    files.emplace_back("demo_room_loop.wav", RoomLoopBytes());
    files.emplace_back("demo_hall_loop.wav", HallLoopBytes());
    files.emplace_back("demo_step_a.wav", StepBytes(31, 85.0));
    files.emplace_back("demo_step_b.wav", StepBytes(37, 95.0));
    for (const DemoLine& line : kDemoLines) {
        std::vector<Syllable> syllables;
        const std::vector<std::int16_t> samples = Speak(line, syllables);
        const std::string stem = "demo_line_" + std::to_string(line.mID);
        files.emplace_back("Voices/" + stem + ".vox", VoxBytes(line, samples, syllables));
        if (std::string(line.mpSpeaker) == "Hero") {
            std::vector<std::pair<float, float>> open;
            for (const Syllable& syllable : syllables)
                open.emplace_back(static_cast<float>(syllable.mStart),
                                  static_cast<float>(syllable.mStart + syllable.mLength));
            const float length = static_cast<float>(samples.size()) / static_cast<float>(kVoiceRate);
            files.emplace_back("Voices/" + stem + ".anm", DemoLipSyncBytes((stem + ".anm").c_str(), length, open));
        }
    }
}
