// The FFmpeg movie decoder, over tiny movies that FFmpeg's own encoders make here, and the
// movie player playing one from the file system.
#include "media/FfmpegMovieDecoder.h"

#include "MovieFixture.h"
#include "media/SoundSystem.h"
#include "testsupport/MovieTestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using MovieTestFiles::Colour;

const Colour kRed{81, 90, 240, 255};
const Colour kGreen{145, 54, 34, 255};
const Colour kBlue{41, 240, 110, 255};

// A decoder over the bytes with its own planes (two slots, every plane asked for).
class DecodedMovie {
public:
    DecodedMovie(const std::string& bytes, Clock& clock) {
        mpDecoder = FfmpegMovieDecoder::Open(std::make_unique<MemoryMovieSource>(bytes), clock, &mError);
        if (!mpDecoder)
            return;
        mpDecoder->GetFrameBuffersInfo(&mBuffers);
        mPlanes.Allocate(mBuffers);
        mpDecoder->RegisterFrameBuffers(&mBuffers);
        mpDecoder->Pause(false);
    }

    // Decodes the frame due and moves on, as the player does.
    void Step() {
        if (mpDecoder->Wait())
            return;
        mpDecoder->DoFrame();
        mpDecoder->NextFrame();
    }
    // Every byte of the current slot's plane equals value (within tolerance).
    ::testing::AssertionResult PlaneIs(int plane, int value, int tolerance = 0) const {
        const std::vector<std::uint8_t>& bytes = mPlanes.Get(mBuffers.mCurrentSlot, plane);
        if (bytes.empty())
            return ::testing::AssertionFailure() << "no plane " << plane;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (std::abs(bytes[i] - value) > tolerance)
                return ::testing::AssertionFailure() << "plane " << plane << " byte " << i << " is " << int(bytes[i]);
        }
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<FfmpegMovieDecoder> mpDecoder;
    std::string mError;
    MovieFrameBuffers mBuffers;
    MovieTestFiles::OwnedPlanes mPlanes;
};

class FfmpegMovieDecoderTest : public testing::Test {
protected:
    ManualClock mClock;
};

} // namespace

TEST_F(FfmpegMovieDecoderTest, AnEncodedMovieGivesItsPlaneSizesFrameCountAndExactColours) {
    MovieTestFiles::Spec spec;
    spec.mWidth = 17;
    spec.mHeight = 9;
    spec.mFrames = {kRed, kGreen, kBlue};
    const std::string bytes = MovieTestFiles::Encode(spec);
    ASSERT_FALSE(bytes.empty());
    DecodedMovie movie(bytes, mClock);
    ASSERT_TRUE(movie.mpDecoder) << movie.mError;
    EXPECT_EQ(movie.mBuffers.mLumaWidth, 17);
    EXPECT_EQ(movie.mBuffers.mLumaHeight, 9);
    EXPECT_EQ(movie.mBuffers.mChromaWidth, 9);
    EXPECT_EQ(movie.mBuffers.mChromaHeight, 5);
    EXPECT_FALSE(movie.mBuffers.mSlots[0][MovieFrameBuffers::ePlaneA].mbAllocate);
    EXPECT_EQ(movie.mpDecoder->GetFrameCount(), 3);

    const Colour expected[] = {kRed, kGreen, kBlue};
    for (int frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        movie.Step();
        EXPECT_EQ(movie.mpDecoder->GetCurrentFrame(), frame);
        EXPECT_TRUE(movie.PlaneIs(MovieFrameBuffers::ePlaneY, expected[frame - 1].y));
        EXPECT_TRUE(movie.PlaneIs(MovieFrameBuffers::ePlaneCb, expected[frame - 1].cb));
        EXPECT_TRUE(movie.PlaneIs(MovieFrameBuffers::ePlaneCr, expected[frame - 1].cr));
        mClock.Advance(100);
    }
    // At its end without looping it stays on the last frame.
    movie.Step();
    EXPECT_EQ(movie.mpDecoder->GetCurrentFrame(), 3);
    EXPECT_FALSE(movie.mpDecoder->HasReadError());
}

TEST_F(FfmpegMovieDecoderTest, ContainersAndCodecsDecodeTheirFramesAndLoopBackToTheFirst) {
    struct Case {
        const char* mpContainer;
        const char* mpCodec;
        int mTolerance;
    };
    const Case cases[] = {
        {"matroska", "ffv1", 0},
        {"avi", "mpeg4", 4},
        {"mov", "mpeg4", 4},
        {"nut", "mpeg2video", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpContainer);
        MovieTestFiles::Spec spec;
        spec.mpContainer = c.mpContainer;
        spec.mpCodec = c.mpCodec;
        spec.mWidth = 32;
        spec.mHeight = 16;
        spec.mFrames = {kRed, kGreen, kBlue, kGreen};
        const std::string bytes = MovieTestFiles::Encode(spec);
        ASSERT_FALSE(bytes.empty());
        DecodedMovie movie(bytes, mClock);
        ASSERT_TRUE(movie.mpDecoder) << movie.mError;
        movie.mpDecoder->SetLooping(true);
        int lastFrame = 0;
        for (int step = 0; step < 12 && !movie.mpDecoder->HasReadError(); ++step) {
            movie.Step();
            mClock.Advance(100);
            const std::int32_t frame = movie.mpDecoder->GetCurrentFrame();
            if (frame == 1 && lastFrame > 1)
                break; // wrapped
            lastFrame = frame;
        }
        EXPECT_FALSE(movie.mpDecoder->HasReadError());
        EXPECT_EQ(lastFrame, 4);
        EXPECT_EQ(movie.mpDecoder->GetFrameCount(), 4);
        EXPECT_EQ(movie.mpDecoder->GetCurrentFrame(), 1);
        EXPECT_TRUE(movie.PlaneIs(MovieFrameBuffers::ePlaneY, kRed.y, c.mTolerance));
        EXPECT_TRUE(movie.PlaneIs(MovieFrameBuffers::ePlaneCr, kRed.cr, c.mTolerance));
    }
}

TEST_F(FfmpegMovieDecoderTest, AMovieWithAlphaFillsTheAlphaPlane) {
    MovieTestFiles::Spec spec;
    spec.mbAlpha = true;
    spec.mFrames = {Colour{100, 128, 128, 77}};
    DecodedMovie movie(MovieTestFiles::Encode(spec), mClock);
    ASSERT_TRUE(movie.mpDecoder) << movie.mError;
    ASSERT_TRUE(movie.mBuffers.mSlots[0][MovieFrameBuffers::ePlaneA].mbAllocate);
    movie.Step();
    EXPECT_TRUE(movie.PlaneIs(MovieFrameBuffers::ePlaneA, 77));
    EXPECT_TRUE(movie.PlaneIs(MovieFrameBuffers::ePlaneY, 100));
}

TEST_F(FfmpegMovieDecoderTest, TheSoundTrackIsDecodedWholeAtOpen) {
    MovieTestFiles::Spec spec;
    for (int i = 0; i < 4000; ++i)
        spec.mSound.push_back(static_cast<std::int16_t>(i * 7));
    DecodedMovie movie(MovieTestFiles::Encode(spec), mClock);
    ASSERT_TRUE(movie.mpDecoder) << movie.mError;
    EXPECT_EQ(movie.mpDecoder->GetSoundChannels(), 1);
    EXPECT_EQ(movie.mpDecoder->GetSoundRate(), 8000);
    EXPECT_EQ(movie.mpDecoder->GetSoundSampleCount(), 4000u);
    // The pictures still come from the start after the sound's pass.
    movie.Step();
    EXPECT_EQ(movie.mpDecoder->GetCurrentFrame(), 1);
    EXPECT_TRUE(movie.PlaneIs(MovieFrameBuffers::ePlaneY, 16));
}

TEST_F(FfmpegMovieDecoderTest, TheSoundPlaysThroughTheSoundSystemAtTheMovieVolumeAndPausesWithIt) {
    SoundSystem::SetOutput(Audio::eOutputNull);
    SoundSystem::SetClock(&mClock);
    ASSERT_TRUE(SoundSystem::Initialize());
    {
        MovieTestFiles::Spec spec;
        spec.mSound.assign(8000, 1000);
        const std::string bytes = MovieTestFiles::Encode(spec);
        auto decoder = FfmpegMovieDecoder::Open(std::make_unique<MemoryMovieSource>(bytes), mClock);
        ASSERT_TRUE(decoder);
        int channels = -1;
        SoundSystem::GetSystem()->getChannelsPlaying(&channels);
        EXPECT_EQ(channels, 0); // nothing before the movie first plays
        decoder->SetVolume(0, 32768);
        decoder->Pause(false);
        EXPECT_TRUE(decoder->IsSoundPlaying());
        SoundSystem::GetSystem()->getChannelsPlaying(&channels);
        EXPECT_EQ(channels, 1);
        decoder->Pause(true);
        EXPECT_FALSE(decoder->IsSoundPlaying());
        decoder->Pause(false);
        EXPECT_TRUE(decoder->IsSoundPlaying());
    }
    // The decoder took its sound with it.
    int channels = -1;
    SoundSystem::GetSystem()->getChannelsPlaying(&channels);
    EXPECT_EQ(channels, 0);
    SoundSystem::Shutdown();
    SoundSystem::SetClock(nullptr);
}

TEST_F(FfmpegMovieDecoderTest, BytesThatAreNoPlayableMovieFailToOpen) {
    MovieTestFiles::Spec spec;
    const std::string good = MovieTestFiles::Encode(spec);
    ASSERT_GT(good.size(), 64u);
    const std::string cases[] = {
        "",
        "not a movie at all",
        std::string(4096, '\0'),
        good.substr(0, 24),
        // A playlist that would have the demuxer open another file.
        "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nfile:/etc/passwd\n#EXT-X-ENDLIST\n",
        "ffconcat version 1.0\nfile '/etc/passwd'\n",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.substr(0, 16));
        DecodedMovie movie(bytes, mClock);
        EXPECT_FALSE(movie.mpDecoder);
        EXPECT_FALSE(movie.mError.empty());
    }
}

TEST_F(FfmpegMovieDecoderTest, ATruncatedMovieEndsEarlyOrReportsDamageWithoutCrashing) {
    MovieTestFiles::Spec spec;
    spec.mFrames.assign(8, kGreen);
    const std::string good = MovieTestFiles::Encode(spec);
    for (std::size_t keep : {good.size() / 2, good.size() * 3 / 4, good.size() - 1}) {
        SCOPED_TRACE(keep);
        DecodedMovie movie(good.substr(0, keep), mClock);
        if (!movie.mpDecoder)
            continue; // refused at open: as good as an end
        for (int step = 0; step < 12; ++step) {
            movie.Step();
            mClock.Advance(100);
        }
        EXPECT_LE(movie.mpDecoder->GetCurrentFrame(), 8);
        EXPECT_TRUE(movie.mpDecoder->HasReadError() ||
                    movie.mpDecoder->GetCurrentFrame() == movie.mpDecoder->GetFrameCount());
    }
}

namespace {
using FfmpegMoviePlayerTest = MovieFixture;
} // namespace

TEST_F(FfmpegMoviePlayerTest, ThePlayerDecodesARealMovieFromTheFileSystemIntoItsTextures) {
    MoviePlayer::SetDecoderFactory(nullptr); // FFmpeg
    MovieTestFiles::Spec spec;
    spec.mFrames = {kRed, kBlue};
    mData.AddFile("real.mkv", MovieTestFiles::Encode(spec));
    mData.AddFile("junk.mkv", "junk");
    MoviePlayer* player = PlayingScreen("real.mkv");
    ASSERT_TRUE(player->IsOpen());
    EXPECT_EQ(FirstByte(player->GetYTexture()), kRed.y);
    EXPECT_EQ(FirstByte(player->GetCrTexture()), kRed.cr);
    EXPECT_EQ(FirstByte(player->GetCbTexture()), kRed.cb);
    EXPECT_EQ(player->GetYTexture()->mWidth, 16u);
    EXPECT_EQ(player->GetCbTexture()->mWidth, 8u);
    mClock.Advance(100);
    player->Update();
    EXPECT_EQ(FirstByte(player->GetYTexture()), kBlue.y);
    EXPECT_FALSE(PlayingKey(player));

    SetKey(player, MoviePlayer::kMovieNameKey, String("junk.mkv"));
    SetKey(player, MoviePlayer::kPlayingKey, true);
    player->Update();
    EXPECT_FALSE(player->IsOpen());
    EXPECT_EQ(ConsoleTexts(), std::vector<std::string>{"Failed to open movie \"junk.mkv\"."});
}
