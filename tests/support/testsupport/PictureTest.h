#pragma once

#include "glrender/GlRenderBackend.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Pictures drawn by the real OpenGL backend on Mesa's software rasteriser, read back and
// checked: where a colour lies, how far two pictures differ, and comparisons with reference
// images kept beside the tests. A failed comparison writes the picture and its difference as
// PNG files into the output folder ($QF_PICTURE_OUT, else "quillfen-pictures" in the system's
// temporary folder) and names them; QF_UPDATE_PICTURES=1 writes the reference instead.
//
// Without OpenGL the fixtures skip their tests, unless QF_REQUIRE_PICTURES=1 (scripts/test sets
// it), where a missing rasteriser fails them. Main thread only, like the backend.
namespace PictureTest {

// A picture as the backend reads it: ARGB words, rows top first.
struct Picture {
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    std::vector<std::uint32_t> mPixels;

    std::uint32_t At(std::int32_t x, std::int32_t y) const {
        return mPixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) + static_cast<std::size_t>(x)];
    }
};

inline int Channel(std::uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 0xFFu);
}

// The largest difference of red, green or blue (alpha is not seen on screen).
inline int ColorDistance(std::uint32_t a, std::uint32_t b) {
    int largest = 0;
    for (int shift : {16, 8, 0})
        largest = std::max(largest, std::abs(Channel(a, shift) - Channel(b, shift)));
    return largest;
}

inline std::uint32_t Rgb(int r, int g, int b) {
    return 0xFF000000u | (static_cast<std::uint32_t>(r & 0xFF) << 16) | (static_cast<std::uint32_t>(g & 0xFF) << 8) |
           static_cast<std::uint32_t>(b & 0xFF);
}

// The pixels of one colour: their bounding box (right and bottom exclusive) and count.
struct ColorBox {
    std::int32_t mLeft = 0;
    std::int32_t mTop = 0;
    std::int32_t mRight = 0;
    std::int32_t mBottom = 0;
    int mCount = 0;

    bool IsEmpty() const { return mCount == 0; }
    std::int32_t Width() const { return mRight - mLeft; }
    std::int32_t Height() const { return mBottom - mTop; }
    // The box's centre in pixels (the middle of a one-pixel box is its pixel's centre).
    float CentreX() const { return 0.5f * static_cast<float>(mLeft + mRight); }
    float CentreY() const { return 0.5f * static_cast<float>(mTop + mBottom); }
};

// The box of every pixel within tolerance of the colour (per channel).
inline ColorBox FindColorBox(const Picture& picture, std::uint32_t color, int tolerance = 0) {
    ColorBox box;
    box.mLeft = picture.mWidth;
    box.mTop = picture.mHeight;
    for (std::int32_t y = 0; y < picture.mHeight; ++y) {
        for (std::int32_t x = 0; x < picture.mWidth; ++x) {
            if (ColorDistance(picture.At(x, y), color) > tolerance)
                continue;
            ++box.mCount;
            box.mLeft = std::min(box.mLeft, x);
            box.mTop = std::min(box.mTop, y);
            box.mRight = std::max(box.mRight, x + 1);
            box.mBottom = std::max(box.mBottom, y + 1);
        }
    }
    if (box.mCount == 0)
        box = ColorBox();
    return box;
}

// The box of every pixel farther than tolerance from the background colour.
inline ColorBox FindContentBox(const Picture& picture, std::uint32_t background, int tolerance = 0) {
    ColorBox box;
    box.mLeft = picture.mWidth;
    box.mTop = picture.mHeight;
    for (std::int32_t y = 0; y < picture.mHeight; ++y) {
        for (std::int32_t x = 0; x < picture.mWidth; ++x) {
            if (ColorDistance(picture.At(x, y), background) <= tolerance)
                continue;
            ++box.mCount;
            box.mLeft = std::min(box.mLeft, x);
            box.mTop = std::min(box.mTop, y);
            box.mRight = std::max(box.mRight, x + 1);
            box.mBottom = std::max(box.mBottom, y + 1);
        }
    }
    if (box.mCount == 0)
        box = ColorBox();
    return box;
}

inline std::ostream& operator<<(std::ostream& out, const ColorBox& box) {
    return out << "[" << box.mLeft << ", " << box.mTop << ") .. (" << box.mRight << ", " << box.mBottom << ") with "
               << box.mCount << " pixels";
}

// PNG files: 8-bit RGB written, 8-bit RGB or RGBA without interlacing read. ---------------------

namespace Png {

inline void Put32(std::string& out, std::uint32_t value) {
    for (int shift : {24, 16, 8, 0})
        out.push_back(static_cast<char>((value >> shift) & 0xFFu));
}

inline std::uint32_t Get32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

inline void PutChunk(std::string& out, const char* type, const std::string& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    Put32(out, static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

inline int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";

} // namespace Png

inline bool WritePng(const std::string& path, const Picture& picture) {
    std::string raw;
    raw.reserve(static_cast<std::size_t>(picture.mHeight) * (static_cast<std::size_t>(picture.mWidth) * 3 + 1));
    for (std::int32_t y = 0; y < picture.mHeight; ++y) {
        raw.push_back('\0'); // no filter
        for (std::int32_t x = 0; x < picture.mWidth; ++x) {
            const std::uint32_t pixel = picture.At(x, y);
            raw.push_back(static_cast<char>(Channel(pixel, 16)));
            raw.push_back(static_cast<char>(Channel(pixel, 8)));
            raw.push_back(static_cast<char>(Channel(pixel, 0)));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 9) != Z_OK)
        return false;
    packed.resize(packedSize);
    std::string header;
    Png::Put32(header, static_cast<std::uint32_t>(picture.mWidth));
    Png::Put32(header, static_cast<std::uint32_t>(picture.mHeight));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, adaptive filters, no interlace
    std::string file(Png::kSignature, 8);
    Png::PutChunk(file, "IHDR", header);
    Png::PutChunk(file, "IDAT", packed);
    Png::PutChunk(file, "IEND", "");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out.flush());
}

// False, *error saying why, for anything but the forms named above.
inline bool ReadPng(const std::string& path, Picture* picture, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 8 || file.compare(0, 8, std::string(Png::kSignature, 8)) != 0) {
        *error = "\"" + path + "\" is no PNG file";
        return false;
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int channels = 0;
    std::string packed;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = Png::Get32(file, at);
        if (length > file.size() - at - 12) {
            *error = "\"" + path + "\" is cut short";
            return false;
        }
        const std::string type = file.substr(at + 4, 4);
        const std::string data = file.substr(at + 8, length);
        if (type == "IHDR" && length >= 13) {
            width = Png::Get32(data, 0);
            height = Png::Get32(data, 4);
            const int colorType = static_cast<std::uint8_t>(data[9]);
            channels = colorType == 2 ? 3 : colorType == 6 ? 4 : 0;
            if (data[8] != 8 || channels == 0 || data[12] != 0 || width > 16384 || height > 16384) {
                *error = "\"" + path + "\" is not 8-bit RGB or RGBA without interlacing";
                return false;
            }
        } else if (type == "IDAT") {
            packed += data;
        }
        at += 12 + length;
    }
    const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    std::string raw((stride + 1) * height, '\0');
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (channels == 0 ||
        uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize, reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK ||
        rawSize != raw.size()) {
        *error = "\"" + path + "\" does not inflate to its picture";
        return false;
    }
    std::vector<std::uint8_t> previous(stride, 0);
    std::vector<std::uint8_t> row(stride, 0);
    picture->mWidth = static_cast<std::int32_t>(width);
    picture->mHeight = static_cast<std::int32_t>(height);
    picture->mPixels.assign(static_cast<std::size_t>(width) * height, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const std::uint8_t*>(raw.data()) + y * (stride + 1);
        const int filter = line[0];
        for (std::size_t i = 0; i < stride; ++i) {
            const int left = i >= static_cast<std::size_t>(channels) ? row[i - static_cast<std::size_t>(channels)] : 0;
            const int up = previous[i];
            const int corner =
                i >= static_cast<std::size_t>(channels) ? previous[i - static_cast<std::size_t>(channels)] : 0;
            int predicted = 0;
            switch (filter) {
            case 1:
                predicted = left;
                break;
            case 2:
                predicted = up;
                break;
            case 3:
                predicted = (left + up) / 2;
                break;
            case 4:
                predicted = Png::Paeth(left, up, corner);
                break;
            default:
                break;
            }
            row[i] = static_cast<std::uint8_t>(line[1 + i] + predicted);
        }
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* texel = &row[static_cast<std::size_t>(x) * static_cast<std::size_t>(channels)];
            picture->mPixels[static_cast<std::size_t>(y) * width + x] = Rgb(texel[0], texel[1], texel[2]);
        }
        previous.swap(row);
    }
    return true;
}

// Comparison with a reference. -------------------------------------------------------------------

struct Difference {
    int mDifferent = 0; // pixels farther apart than the tolerance
    int mLargest = 0;   // the largest channel difference
    Picture mImage;     // the differing pixels in red (brighter the larger), the others dimmed
};

inline Difference Compare(const Picture& actual, const Picture& expected, int tolerance) {
    Difference difference;
    const std::int32_t width = std::min(actual.mWidth, expected.mWidth);
    const std::int32_t height = std::min(actual.mHeight, expected.mHeight);
    difference.mImage.mWidth = actual.mWidth;
    difference.mImage.mHeight = actual.mHeight;
    difference.mImage.mPixels.assign(actual.mPixels.size(), Rgb(255, 0, 255));
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t a = actual.At(x, y);
            const int distance = ColorDistance(a, expected.At(x, y));
            difference.mLargest = std::max(difference.mLargest, distance);
            std::uint32_t& out =
                difference.mImage.mPixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(actual.mWidth) +
                                          static_cast<std::size_t>(x)];
            if (distance > tolerance) {
                ++difference.mDifferent;
                out = Rgb(128 + distance / 2, 0, 0);
            } else {
                const int grey = (Channel(a, 16) + Channel(a, 8) + Channel(a, 0)) / 12;
                out = Rgb(grey, grey, grey);
            }
        }
    }
    if (actual.mWidth != expected.mWidth || actual.mHeight != expected.mHeight)
        difference.mDifferent += static_cast<int>(actual.mPixels.size()) - width * height;
    return difference;
}

// Where failed comparisons leave their pictures.
inline std::filesystem::path OutputFolder() {
    const char* chosen = std::getenv("QF_PICTURE_OUT");
    std::filesystem::path folder = chosen != nullptr && chosen[0] != '\0'
                                       ? std::filesystem::path(chosen)
                                       : std::filesystem::temp_directory_path() / "quillfen-pictures";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

// The running test's name as a file name: "Suite.Test" with '/' (parameterised tests) as '_'.
inline std::string CurrentTestFileName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "picture";
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

// Writes the picture into the output folder as "<test name><suffix>.png"; answers the path.
inline std::string SaveForInspection(const Picture& picture, const std::string& suffix) {
    const std::string path = (OutputFolder() / (CurrentTestFileName() + suffix + ".png")).string();
    WritePng(path, picture);
    return path;
}

inline std::string SaveForInspection(const Picture& picture) {
    return SaveForInspection(picture, "");
}

// The backend's picture as it is now; false without a device. With QF_SAVE_PICTURES=1 every
// picture read is also written into the output folder ("<test name>.<n>.png"), to be looked at.
inline bool ReadPicture(RenderBackend& backend, Picture* out) {
    if (!backend.ReadBackBuffer(&out->mPixels, &out->mWidth, &out->mHeight))
        return false;
    const char* save = std::getenv("QF_SAVE_PICTURES");
    if (save != nullptr && std::string(save) == "1") {
        static int counter = 0;
        SaveForInspection(*out, "." + std::to_string(++counter));
    }
    return true;
}

// The picture against the reference PNG: at most allowed pixels may differ by more than the
// tolerance (per channel). On failure the picture and the difference are written and named.
inline ::testing::AssertionResult MatchesReference(const Picture& actual, const std::string& reference, int tolerance,
                                                   int allowed = 0) {
    const char* update = std::getenv("QF_UPDATE_PICTURES");
    if (update != nullptr && std::string(update) == "1") {
        if (!WritePng(reference, actual))
            return ::testing::AssertionFailure() << "the reference \"" << reference << "\" cannot be written";
        return ::testing::AssertionSuccess() << "wrote the reference \"" << reference << "\"";
    }
    Picture expected;
    std::string error;
    if (!ReadPng(reference, &expected, &error)) {
        const std::string saved = SaveForInspection(actual, "");
        return ::testing::AssertionFailure()
               << error << "; the picture is " << saved << " (QF_UPDATE_PICTURES=1 makes it the reference)";
    }
    const Difference difference = Compare(actual, expected, tolerance);
    if ((actual.mWidth == expected.mWidth && actual.mHeight == expected.mHeight) && difference.mDifferent <= allowed)
        return ::testing::AssertionSuccess();
    const std::string saved = SaveForInspection(actual, "");
    const std::string diff = SaveForInspection(difference.mImage, ".diff");
    return ::testing::AssertionFailure() << difference.mDifferent << " pixels differ from \"" << reference
                                         << "\" by more than " << tolerance << " (largest " << difference.mLargest
                                         << ", " << allowed << " allowed; sizes " << actual.mWidth << " x "
                                         << actual.mHeight << " and " << expected.mWidth << " x " << expected.mHeight
                                         << "); the picture is " << saved << ", the difference " << diff;
}

// The backend. ---------------------------------------------------------------------------------

// Whether a missing rasteriser fails the test rather than skipping it.
inline bool PicturesRequired() {
    const char* required = std::getenv("QF_REQUIRE_PICTURES");
    return required != nullptr && std::string(required) == "1";
}

// The OpenGL backend off-screen on Mesa's software rasteriser (the same pixels on every
// machine); null, with the reason, when it cannot be had.
inline std::unique_ptr<GlRenderBackend> CreateOffscreenBackend(std::string* error) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    // The rasteriser draws on the test's own thread: worker threads of its own, still alive as
    // the process exits, can bring down the leak checker's stop-the-world there.
    setenv("LP_NUM_THREADS", "0", 0);
    return GlRenderBackend::CreateOffscreen(error);
}

} // namespace PictureTest

// Makes the backend or leaves the test: a skip, or a failure where pictures are required.
#define QF_PICTURE_BACKEND_OR_LEAVE(backend)                                                                           \
    do {                                                                                                               \
        std::string qfPictureError;                                                                                    \
        (backend) = PictureTest::CreateOffscreenBackend(&qfPictureError);                                              \
        if ((backend) == nullptr) {                                                                                    \
            if (PictureTest::PicturesRequired())                                                                       \
                FAIL() << "no OpenGL without a display: " << qfPictureError;                                           \
            GTEST_SKIP() << "no OpenGL without a display here: " << qfPictureError;                                    \
        }                                                                                                              \
    } while (false)
