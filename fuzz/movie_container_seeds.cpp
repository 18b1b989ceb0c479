// Writes the seed corpus of the movie_container fuzz target: tiny movies that FFmpeg's own
// encoders make in several containers and codecs (one with alpha, one with a sound track) and
// a movie cut inside its header and one cut inside its frames.
// Usage: movie_container_seeds <folder> (fuzz/corpus/movie_container/)
#include "seed_files.h"
#include "testsupport/MovieTestFiles.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    struct Seed {
        const char* name;
        const char* container;
        const char* codec;
        bool alpha;
        bool sound;
    };
    const Seed seeds[] = {
        {"ffv1.mkv", "matroska", "ffv1", false, false}, {"alpha.mkv", "matroska", "ffv1", true, false},
        {"mpeg4.avi", "avi", "mpeg4", false, false},    {"sound.mkv", "matroska", "ffv1", false, true},
        {"mpeg4.mov", "mov", "mpeg4", false, false},    {"mpeg2.nut", "nut", "mpeg2video", false, false},
    };
    const MovieTestFiles::Colour colours[] = {{81, 90, 240, 255}, {145, 54, 34, 128}, {41, 240, 110, 0}};
    int failures = 0;
    for (const Seed& seed : seeds) {
        MovieTestFiles::Spec spec;
        spec.mpContainer = seed.container;
        spec.mpCodec = seed.codec;
        spec.mbAlpha = seed.alpha;
        spec.mFrames.assign(std::begin(colours), std::end(colours));
        if (seed.sound) {
            for (int i = 0; i < 1600; ++i)
                spec.mSound.push_back(static_cast<std::int16_t>((i % 40) * 400 - 8000));
        }
        const std::string bytes = MovieTestFiles::Encode(spec);
        if (bytes.empty() || !WriteSeed(argv[1], seed.name, bytes)) {
            std::fprintf(stderr, "cannot write %s\n", seed.name);
            ++failures;
            continue;
        }
        if (std::string(seed.name) == "mpeg4.avi") {
            failures += !WriteSeed(argv[1], "cut-header.avi", bytes.substr(0, 100));
            failures += !WriteSeed(argv[1], "cut-frames.avi", bytes.substr(0, bytes.size() * 2 / 3));
        }
    }
    return failures == 0 ? 0 : 1;
}
