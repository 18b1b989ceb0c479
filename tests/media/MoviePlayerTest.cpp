// The movie player: the agent's keys, opening, pacing, the plane textures, volume, pausing and
// the release of idle movies, over synthetic movies.
#include "MovieFixture.h"
#include "media/FfmpegMovieDecoder.h"
#include "mesh/MeshHooks.h"
#include "mesh/RenderObject_Mesh.h"
#include "resources/DirectoryWin32.h"
#include "testsupport/MovieTestFiles.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using MoviePlayerTest = MovieFixture;

// Whether each channel of two ARGB words differs by at most the tolerance.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance = 2) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int x = static_cast<int>((a >> shift) & 0xFF);
        const int y = static_cast<int>((b >> shift) & 0xFF);
        if (x - y > tolerance || y - x > tolerance)
            return false;
    }
    return true;
}

// A real movie (FFmpeg both ways, lossless) of flat frames at 10 per second, 16 x 8.
class MoviePictureTest : public MovieFixture {
protected:
    MoviePictureTest() { MoviePlayer::SetDecoderFactory(&FfmpegMovieDecoder::Create); }

    void AddMovie(const char* name, std::vector<MovieTestFiles::Colour> frames, bool alpha = false) {
        MovieTestFiles::Spec spec;
        spec.mFrames = std::move(frames);
        spec.mbAlpha = alpha;
        const std::string bytes = MovieTestFiles::Encode(spec);
        ASSERT_FALSE(bytes.empty());
        mData.AddFile(name, bytes);
    }

    // Limited-range BT.601 colours and the ARGB words they stand for.
    static constexpr MovieTestFiles::Colour kRed{81, 90, 240, 255};
    static constexpr MovieTestFiles::Colour kBlue{41, 240, 110, 255};
    static constexpr MovieTestFiles::Colour kHalfGreen{145, 54, 34, 128};
    static constexpr std::uint32_t kRedArgb = 0xFFFF0000u;
    static constexpr std::uint32_t kBlueArgb = 0xFF0000FFu;
    static constexpr std::uint32_t kHalfGreenArgb = 0x8000FF00u;
};

} // namespace

TEST_F(MoviePictureTest, ThePictureShowsEachDecodedFrameInColourWithTheAlphaPlane) {
    AddMovie("flags.mkv", {kRed, kBlue});
    MoviePlayer* player = MakeScreen();
    SetKey(player, MoviePlayer::kMovieNameKey, String("flags.mkv"));
    player->Update();
    EXPECT_EQ(player->GetPictureTexture(), nullptr); // not playing: nothing decoded

    SetKey(player, MoviePlayer::kPlayingKey, true);
    player->Update();
    Z4Texture* picture = player->GetPictureTexture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetGridWidth(), 16);
    EXPECT_EQ(picture->GetGridHeight(), 8);
    EXPECT_NE(picture->GetDeviceTexture(), 0u);
    EXPECT_TRUE(Near(picture->GetPixel(0.0f, 0.0f), kRedArgb)) << std::hex << picture->GetPixel(0.0f, 0.0f);
    EXPECT_TRUE(Near(picture->GetPixel(0.99f, 0.99f), kRedArgb));

    // The next frame replaces the pixels in the same texture, on the device too.
    const RenderTextureId device = picture->GetDeviceTexture();
    mClock.Advance(100);
    player->Update();
    EXPECT_EQ(player->GetPictureTexture(), picture);
    EXPECT_EQ(picture->GetDeviceTexture(), device);
    EXPECT_TRUE(Near(picture->GetPixel(0.5f, 0.5f), kBlueArgb)) << std::hex << picture->GetPixel(0.5f, 0.5f);
    const HeadlessRenderBackend::Texture* texels = mBackend.FindTexture(device);
    ASSERT_NE(texels, nullptr);
    const std::uint32_t first = static_cast<std::uint32_t>(texels->mLevels[0][0]) |
                                (static_cast<std::uint32_t>(texels->mLevels[0][1]) << 8) |
                                (static_cast<std::uint32_t>(texels->mLevels[0][2]) << 16) |
                                (static_cast<std::uint32_t>(texels->mLevels[0][3]) << 24);
    EXPECT_TRUE(Near(first, kBlueArgb)) << std::hex << first;

    // Closing drops the picture with the planes.
    SetKey(player, MoviePlayer::kMovieNameKey, String());
    EXPECT_EQ(player->GetPictureTexture(), nullptr);

    // A movie with alpha keeps it in the picture.
    AddMovie("ghost.mkv", {kHalfGreen}, true);
    SetKey(player, MoviePlayer::kMovieNameKey, String("ghost.mkv"));
    SetKey(player, MoviePlayer::kPlayingKey, true);
    player->Update();
    ASSERT_NE(player->GetPictureTexture(), nullptr);
    EXPECT_TRUE(Near(player->GetPictureTexture()->GetPixel(0.5f, 0.5f), kHalfGreenArgb))
        << std::hex << player->GetPictureTexture()->GetPixel(0.5f, 0.5f);
}

TEST_F(MoviePictureTest, AMovieWithoutATextureNameCoversTheScreenWhileItPlays) {
    AddMovie("intro.mkv", {kRed, kBlue, kBlue});
    MoviePlayer* player = MakeScreen();
    SetKey(player, MoviePlayer::kMovieNameKey, String("intro.mkv"));
    SetKey(player, MoviePlayer::kPlayingKey, true);
    player->Update();
    std::int32_t width = 0;
    std::int32_t height = 0;
    RenderDevice::GetScreenSize(&width, &height);
    const auto frame = [&] {
        RenderDevice::ClearBackBuffer();
        MoviePlayer::DrawFullscreenMovies();
        return std::vector<std::uint32_t>{mBackend.GetBackBufferPixel(0, 0),
                                          mBackend.GetBackBufferPixel(width / 2, height / 2),
                                          mBackend.GetBackBufferPixel(width - 1, height - 1)};
    };
    for (std::uint32_t pixel : frame())
        EXPECT_TRUE(Near(pixel, kRedArgb)) << std::hex << pixel;

    // Paused, or shown on a mesh texture, it is not drawn over the screen.
    const std::uint32_t background = [&] {
        RenderDevice::ClearBackBuffer();
        return mBackend.GetBackBufferPixel(0, 0);
    }();
    SetKey(player, MoviePlayer::kPlayingKey, false);
    EXPECT_EQ(frame()[1], background);
    SetKey(player, MoviePlayer::kPlayingKey, true);
    SetKey(player, MoviePlayer::kTextureNameKey, String("screen.d3dtx"));
    EXPECT_EQ(frame()[1], background);
    SetKey(player, MoviePlayer::kTextureNameKey, String());
    mClock.Advance(100);
    player->Update();
    EXPECT_TRUE(Near(frame()[1], kBlueArgb));
    // At its last frame it stops playing, and the screen is the game's again.
    mClock.Advance(100);
    player->Update();
    ASSERT_FALSE(PlayingKey(player));
    EXPECT_EQ(frame()[1], background);
}

TEST_F(MoviePlayerTest, ANameOpensNothingUntilTheMoviePlaysAndTheSameNameAgainChangesNothing) {
    MoviePlayer* player = MakeScreen();
    ASSERT_NE(player, nullptr);
    SetKey(player, MoviePlayer::kMovieNameKey, String("intro.bik"));
    player->Update();
    player->Update();
    EXPECT_FALSE(player->IsOpen());
    EXPECT_EQ(sOpenCount, 0);

    SetKey(player, MoviePlayer::kPlayingKey, true);
    EXPECT_FALSE(player->IsOpen()); // only the next update opens it
    player->Update();
    EXPECT_TRUE(player->IsOpen());
    EXPECT_EQ(sOpenCount, 1);
    EXPECT_TRUE(player->HasFrame()); // the first frame is due at once
    MovieDecoder* decoder = player->GetDecoder();

    SetKey(player, MoviePlayer::kMovieNameKey, String("other.bik"));
    SetKey(player, MoviePlayer::kMovieNameKey, String("intro.bik"));
    // other.bik names no file: the player was cleared, and intro.bik is a new name again.
    EXPECT_FALSE(player->IsOpen());
    player->Update();
    EXPECT_EQ(sOpenCount, 2);
    decoder = player->GetDecoder();
    SetKey(player, MoviePlayer::kMovieNameKey, String("intro.bik"));
    player->Update();
    EXPECT_EQ(player->GetDecoder(), decoder);
    EXPECT_EQ(sOpenCount, 2);
    EXPECT_TRUE(player->HasFrame());
}

TEST_F(MoviePlayerTest, AnUnresolvableNameIsReportedAndClosesWhileAnEmptyNameClosesSilently) {
    struct Case {
        const char* mpName;
        std::vector<std::string> mLines;
    };
    const Case cases[] = {
        {"missing.bik", {"Failed to set movie \"missing.bik\"."}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        MoviePlayer* player = PlayingScreen();
        ASSERT_TRUE(player->IsOpen());
        mConsole.Clear();
        SetKey(player, MoviePlayer::kMovieNameKey, String(c.mpName));
        EXPECT_FALSE(player->IsOpen());
        EXPECT_FALSE(player->HasFrame());
        EXPECT_TRUE(player->mMovieName.empty());
        EXPECT_EQ(ConsoleTexts(), c.mLines);
        // Nothing reopens.
        player->Update();
        EXPECT_FALSE(player->IsOpen());
        DeleteAllAgents();
    }
}

TEST_F(MoviePlayerTest, AFailedOpenIsReportedStopsTheMovieAndIsNotRetried) {
    mData.AddFile("broken.bik", "not a movie");
    MoviePlayer* player = PlayingScreen("broken.bik");
    EXPECT_FALSE(player->IsOpen());
    EXPECT_EQ(ConsoleTexts(), std::vector<std::string>{"Failed to open movie \"broken.bik\"."});
    EXPECT_FALSE(PlayingKey(player));
    EXPECT_FALSE(player->mbPlaying);
    EXPECT_EQ(MovieMemory::GetReservation().mpBase, nullptr);
    for (int i = 0; i < 3; ++i)
        player->Update();
    EXPECT_EQ(sOpenCount, 1);
    // A script playing it again tries once more.
    SetKey(player, MoviePlayer::kPlayingKey, true);
    player->Update();
    EXPECT_EQ(sOpenCount, 1); // the name did not change: nothing is pending
    SetKey(player, MoviePlayer::kMovieNameKey, String("intro.bik"));
    SetKey(player, MoviePlayer::kPlayingKey, true);
    player->Update();
    EXPECT_TRUE(player->IsOpen());
}

TEST_F(MoviePlayerTest, TheVolumeIsTheSfxFactorsTimesTheScaleInSixteenBitsClampedToFull) {
    struct Case {
        float mScale;
        float mSceneSfx;
        std::int32_t mVolume;
    };
    const Case cases[] = {
        {2.0f, 1.0f, 65536}, {0.5f, 1.0f, 16384}, {0.0f, 1.0f, 0},    {-1.0f, 1.0f, 0},
        {8.0f, 1.0f, 65536}, {1.0f, 0.5f, 16384}, {0.001f, 1.0f, 32}, // truncated, not rounded
    };
    MoviePlayer* player = PlayingScreen();
    ASSERT_EQ(sDecoders.size(), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mScale);
        Scene::GetAudioSettings().mLevels[Scene::eSoundSFX] = c.mSceneSfx;
        EXPECT_EQ(MoviePlayer::ComputeVolume(c.mScale), c.mVolume);
        SetKey(player, MoviePlayer::kVolumeScaleKey, c.mScale);
        player->Update();
        EXPECT_EQ(sDecoders[0]->GetVolume(), c.mVolume);
    }
}

TEST_F(MoviePlayerTest, ANonLoopingMovieStopsAtItsLastFrameAndALoopingOneWrapsAround) {
    for (bool looping : {false, true}) {
        SCOPED_TRACE(looping ? "looping" : "once");
        MoviePlayer* player = PlayingScreen("intro.bik", looping);
        MovieDecoder* decoder = player->GetDecoder();
        EXPECT_EQ(decoder->GetCurrentFrame(), 1);
        for (int frame = 2; frame <= 3; ++frame) {
            mClock.Advance(100);
            player->Update();
            EXPECT_EQ(decoder->GetCurrentFrame(), frame);
        }
        PropertySet::UpdateModifiedSets();
        EXPECT_EQ(PlayingKey(player), looping);
        EXPECT_EQ(player->mbPlaying, looping);
        mClock.Advance(100);
        player->Update();
        // Looping shows frame 1 again; the stopped movie stays open on its last frame.
        EXPECT_EQ(decoder->GetCurrentFrame(), looping ? 1 : 3);
        EXPECT_EQ(FirstByte(player->GetYTexture()), looping ? 1 : 3);
        EXPECT_TRUE(player->IsOpen());
        EXPECT_TRUE(player->HasFrame());
        DeleteAllAgents();
        sDecoders.clear();
    }
}

TEST_F(MoviePlayerTest, PlayingAStoppedMovieAgainStartsItOver) {
    MoviePlayer* player = PlayingScreen();
    auto* decoder = sDecoders.at(0);
    for (int i = 0; i < 3; ++i) {
        mClock.Advance(100);
        player->Update();
    }
    ASSERT_FALSE(PlayingKey(player));
    SetKey(player, MoviePlayer::kPlayingKey, true);
    player->Update();
    EXPECT_EQ(player->GetDecoder(), decoder); // not reopened
    EXPECT_EQ(decoder->GetCurrentFrame(), 1);
}

TEST_F(MoviePlayerTest, FramesAreDecodedWhenDueIntoAlternatingSlotsOfPlaneTextures) {
    mData.AddFile("alpha.bik", "synthetic 10 9 5 10 1 0");
    MoviePlayer* player = PlayingScreen("alpha.bik");
    SyntheticMovieDecoder* decoder = sDecoders.at(0);
    Z4Texture* first = player->GetYTexture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mWidth, 9u);
    EXPECT_EQ(first->mHeight, 5u);
    EXPECT_EQ(first->mD3DFormat, eRenderFormatL8);
    // Chroma planes are half size, rounded up; the alpha plane is full size.
    EXPECT_EQ(player->GetCrTexture()->mWidth, 5u);
    EXPECT_EQ(player->GetCbTexture()->mHeight, 3u);
    EXPECT_EQ(player->GetATexture()->mWidth, 9u);
    EXPECT_EQ(FirstByte(player->GetYTexture()), 1);
    EXPECT_EQ(FirstByte(player->GetCrTexture()), SyntheticMovieDecoder::kCr);
    EXPECT_EQ(FirstByte(player->GetCbTexture()), SyntheticMovieDecoder::kCb);
    EXPECT_EQ(FirstByte(player->GetATexture()), SyntheticMovieDecoder::kAlpha);

    // Not yet due: nothing is decoded.
    mClock.Advance(99);
    player->Update();
    EXPECT_EQ(decoder->GetDecodeCount(), 1);
    mClock.Advance(1);
    player->Update();
    EXPECT_EQ(decoder->GetCurrentFrame(), 2);
    EXPECT_NE(player->GetYTexture(), first);
    EXPECT_EQ(FirstByte(player->GetYTexture()), 2);
    EXPECT_EQ(FirstByte(first), 1); // the other slot keeps the frame before

    // Far behind (frame 7 is due): the late frames are decoded and skipped in one update until
    // the movie is no more than one frame behind.
    mClock.Advance(500);
    player->Update();
    EXPECT_EQ(decoder->GetCurrentFrame(), 6);
    EXPECT_EQ(decoder->GetDecodeCount(), 6);
    EXPECT_EQ(FirstByte(player->GetYTexture()), 6);
}

TEST_F(MoviePlayerTest, AMovieWithoutAlphaHasNoAlphaPlane) {
    MoviePlayer* player = PlayingScreen();
    EXPECT_NE(player->GetYTexture(), nullptr);
    EXPECT_EQ(player->GetATexture(), nullptr);
    player->Close();
    EXPECT_EQ(player->GetYTexture(), nullptr);
    EXPECT_FALSE(player->HasFrame());
}

TEST_F(MoviePlayerTest, ADamagedFrameIsReportedOnceAndStopsTheMovieWhereItIs) {
    mData.AddFile("damaged.bik", "synthetic 5 8 4 10 0 2");
    MoviePlayer* player = PlayingScreen("damaged.bik");
    EXPECT_TRUE(player->HasFrame());
    mClock.Advance(100);
    player->Update();
    EXPECT_EQ(ConsoleTexts(), std::vector<std::string>{"Failed to decode movie \"damaged.bik\"."});
    EXPECT_FALSE(PlayingKey(player));
    EXPECT_EQ(player->GetDecoder()->GetCurrentFrame(), 1);
    EXPECT_EQ(FirstByte(player->GetYTexture()), 1);
    mClock.Advance(100);
    player->Update();
    EXPECT_EQ(ConsoleTexts().size(), 1u);
}

TEST_F(MoviePlayerTest, PausedMoviesKeepTheirPlaceAndLosingActivationResumesOnlyPlayingOnes) {
    MoviePlayer* player = PlayingScreen();
    MoviePlayer* still = MakeScreen("Still");
    SetKey(still, MoviePlayer::kMovieNameKey, String("intro.bik"));
    SetKey(still, MoviePlayer::kPlayingKey, true);
    MoviePlayer::UpdateAll();
    SetKey(still, MoviePlayer::kPlayingKey, false);
    ASSERT_TRUE(still->IsOpen());

    MoviePlayer::PauseAll(true);
    mClock.Advance(1000);
    MoviePlayer::UpdateAll();
    EXPECT_EQ(player->GetDecoder()->GetCurrentFrame(), 1);

    MoviePlayer::PauseAll(false);
    // The paused second is not made up: frame 2 comes 100 ms after resuming.
    MoviePlayer::UpdateAll();
    EXPECT_EQ(player->GetDecoder()->GetCurrentFrame(), 1);
    mClock.Advance(100);
    MoviePlayer::UpdateAll();
    EXPECT_EQ(player->GetDecoder()->GetCurrentFrame(), 2);
    EXPECT_EQ(still->GetDecoder()->GetCurrentFrame(), 1);
}

TEST_F(MoviePlayerTest, ReleasingIdleMoviesClosesThoseStoppedAtTheStartOrEndAndTheyReopenWhenPlayed) {
    mData.AddFile("loop.bik", "synthetic 2 8 4 10 0 0");
    MoviePlayer* ended = PlayingScreen();
    for (int i = 0; i < 2; ++i) {
        mClock.Advance(100);
        ended->Update();
    }
    MoviePlayer* playing = MakeScreen("Playing");
    SetKey(playing, MoviePlayer::kMovieNameKey, String("intro.bik"));
    SetKey(playing, MoviePlayer::kPlayingKey, true);
    MoviePlayer* loopingStopped = MakeScreen("Looper");
    SetKey(loopingStopped, MoviePlayer::kLoopingKey, true);
    SetKey(loopingStopped, MoviePlayer::kMovieNameKey, String("loop.bik"));
    SetKey(loopingStopped, MoviePlayer::kPlayingKey, true);
    MoviePlayer::UpdateAll();
    mClock.Advance(100);
    MoviePlayer::UpdateAll(); // the looper stands at its last frame
    SetKey(loopingStopped, MoviePlayer::kPlayingKey, false);
    ASSERT_FALSE(PlayingKey(ended));
    ASSERT_TRUE(ended->IsOpen() && playing->IsOpen() && loopingStopped->IsOpen());
    mConsole.Clear();

    MoviePlayer::ReleaseIdle();
    EXPECT_FALSE(ended->IsOpen());
    EXPECT_TRUE(playing->IsOpen());
    EXPECT_TRUE(loopingStopped->IsOpen());
    EXPECT_EQ(ConsoleTexts(), std::vector<std::string>{"Releasing movie intro.bik"});
    EXPECT_TRUE(ended->mbNeedsOpen);

    SetKey(ended, MoviePlayer::kPlayingKey, true);
    ended->Update();
    EXPECT_TRUE(ended->IsOpen());
    EXPECT_EQ(ended->GetDecoder()->GetCurrentFrame(), 1);
}

TEST_F(MoviePlayerTest, OpenMoviesShareOneCountedReservationThatTheLastCloseGivesBack) {
    MoviePlayer* first = PlayingScreen();
    const MovieMemory::Reservation& reservation = MovieMemory::GetReservation();
    ASSERT_NE(reservation.mpBase, nullptr);
    EXPECT_EQ(reservation.mUserCount, 1);
    // The synthetic decoder's row came from it.
    EXPECT_EQ(reservation.mAllocationCount, 1);
    MoviePlayer* second = MakeScreen("Second");
    SetKey(second, MoviePlayer::kMovieNameKey, String("intro.bik"));
    SetKey(second, MoviePlayer::kPlayingKey, true);
    second->Update();
    EXPECT_EQ(reservation.mUserCount, 2);
    EXPECT_EQ(reservation.mAllocationCount, 2);
    first->Close();
    EXPECT_EQ(reservation.mUserCount, 1);
    second->Close();
    EXPECT_EQ(reservation.mpBase, nullptr);
    EXPECT_EQ(GameEngineCore::GetTempBufferMark(), 0u);
}

TEST_F(MoviePlayerTest, AMovieOpenedWhileTheTempBufferWasInUseHoldsNoShareOfALaterReservation) {
    GameEngineCore::AllocTempBuffer(64);
    MoviePlayer* first = PlayingScreen();
    ASSERT_TRUE(first->IsOpen());
    EXPECT_EQ(MovieMemory::GetReservation().mpBase, nullptr);
    GameEngineCore::SetTempBufferMark(0);
    MoviePlayer* second = MakeScreen("Second");
    SetKey(second, MoviePlayer::kMovieNameKey, String("intro.bik"));
    SetKey(second, MoviePlayer::kPlayingKey, true);
    second->Update();
    const MovieMemory::Reservation& reservation = MovieMemory::GetReservation();
    ASSERT_NE(reservation.mpBase, nullptr);
    first->Close();
    EXPECT_EQ(reservation.mUserCount, 1);
    EXPECT_NE(reservation.mpBase, nullptr);
    second->Close();
    EXPECT_EQ(reservation.mpBase, nullptr);
}

TEST_F(MoviePlayerTest, ACopyHoldsNoMovieAndOpensItsOwnWhenItPlays) {
    MoviePlayer* player = PlayingScreen();
    MoviePlayer copy(*player);
    EXPECT_FALSE(copy.IsOpen());
    EXPECT_TRUE(copy.mbNeedsOpen);
    EXPECT_EQ(copy.mMovieName, player->mMovieName);
    EXPECT_EQ(MoviePlayer::AllPlayers().GetTail(), &copy);
    copy.Update();
    EXPECT_TRUE(copy.IsOpen());
    EXPECT_NE(copy.GetDecoder(), player->GetDecoder());
}

TEST_F(MoviePlayerTest, OnlyAgentsInheritingTheModuleFileGetAPlayerAndItFollowsTheirKeys) {
    Handle<PropertySet> plain = MakeSet("plain.prop");
    Ptr<Agent> other = CreateAndSetUp(mRoom, "Plain", plain);
    EXPECT_EQ(other->GetNode()->GetObjData<MoviePlayer>(Symbol(), false), nullptr);

    // A class that sets the keys already: the player takes them when it attaches.
    Handle<PropertySet> looping = MakeSet("loopingscreen.prop");
    Of(looping).AddParent(mScreenClass, false);
    Of(looping).SetKeyValue(Symbol(MoviePlayer::kLoopingKey), true, true);
    Of(looping).SetKeyValue(Symbol(MoviePlayer::kVolumeScaleKey), 0.5f, true);
    Ptr<Agent> agent = CreateAndSetUp(mRoom, "Looping", looping);
    MoviePlayer* player = agent->GetNode()->GetObjData<MoviePlayer>(Symbol(), false);
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->mbLooping);
    EXPECT_FLOAT_EQ(player->mVolumeScale, 0.5f);
    EXPECT_EQ(player->mpAgent, agent);

    // Deleting the agent deletes the player, which leaves the list.
    const int before = MoviePlayer::AllPlayers().GetCount();
    Agent::DeleteAgent(agent);
    EXPECT_EQ(MoviePlayer::AllPlayers().GetCount(), before - 1);
}

TEST_F(MoviePlayerTest, TheTextureNamePointsTheAgentMeshEntryAtThePlayerAndMovesWithIt) {
    InstallMeshHooks();
    Of(mScreenClass).AddParent(mMeshModuleFile, false);
    PropertySet::UpdateModifiedSets();
    MoviePlayer* player = MakeScreen();
    RenderObject_Mesh* mesh = player->mpAgent->GetNode()->GetObjData<RenderObject_Mesh>(Symbol(), false);
    ASSERT_NE(mesh, nullptr);
    for (const char* name : {"screen.d3dtx", "frame.d3dtx"}) {
        RenderObject_Mesh::TextureInstance* instance = mesh->mTextureInstances.AddNewElement();
        instance->mName = name;
        instance->mNameSymbol = Symbol(name);
    }
    SetKey(player, MoviePlayer::kTextureNameKey, String("screen.d3dtx"));
    EXPECT_EQ(mesh->mTextureInstances[0].mpMoviePlayer, player);
    EXPECT_EQ(mesh->mTextureInstances[1].mpMoviePlayer, nullptr);
    SetKey(player, MoviePlayer::kTextureNameKey, String("FRAME.D3DTX")); // names hash without case
    EXPECT_EQ(mesh->mTextureInstances[0].mpMoviePlayer, nullptr);
    EXPECT_EQ(mesh->mTextureInstances[1].mpMoviePlayer, player);
    SetKey(player, MoviePlayer::kTextureNameKey, String("none.d3dtx"));
    EXPECT_EQ(mesh->mTextureInstances[1].mpMoviePlayer, nullptr);
    SetKey(player, MoviePlayer::kTextureNameKey, String("screen.d3dtx"));
    // Entries made anew (a new mesh) are found again by the next update.
    mesh->mTextureInstances[0].mpMoviePlayer = nullptr;
    player->Update();
    EXPECT_EQ(mesh->mTextureInstances[0].mpMoviePlayer, player);
    // The player going clears the entry's back pointer.
    player->mpAgent->GetNode()->RemoveObjData<MoviePlayer>(Symbol());
    EXPECT_EQ(mesh->mTextureInstances[0].mpMoviePlayer, nullptr);
}

namespace {

// The module file written into a game data folder on disk and read back.
class MoviePlayerModuleFileTest : public PropertySetTest {
protected:
    TestTempFolder mFolder;
    FileSysBase mFiles;
};

} // namespace

TEST_F(MoviePlayerModuleFileTest, TheFileHoldsTheFiveKeysAtTheirDefaultsAndIsReadOnly) {
    EXPECT_FALSE(MoviePlayer::WriteModuleProperties()); // no game data folder yet
    DirectoryWin32 data(String((mFolder.Path() + "/").c_str()), true);
    mFiles.SetDirectory(FileSysBase::kRootGameData, &data);
    mFiles.AddDirectory(&data, true);
    ASSERT_TRUE(MoviePlayer::WriteModuleProperties()) << mConsole.Echo();

    PropertySet set;
    MetaStream stream;
    ASSERT_TRUE(stream.Open(String((mFolder.Path() + "/Properties/Modules/module_movieplayer.prop").c_str()),
                            MetaStream::eModeRead));
    ASSERT_NE(Meta::PerformSerialize(&set, GetMetaClassDescription<PropertySet>(), nullptr, stream), eMetaOp_Fail);
    String name("x");
    String texture("x");
    bool looping = true;
    bool playing = true;
    float scale = 0.0f;
    EXPECT_TRUE(set.GetKeyValue(Symbol(MoviePlayer::kMovieNameKey), name, false));
    EXPECT_TRUE(set.GetKeyValue(Symbol(MoviePlayer::kTextureNameKey), texture, false));
    EXPECT_TRUE(set.GetKeyValue(Symbol(MoviePlayer::kLoopingKey), looping, false));
    EXPECT_TRUE(set.GetKeyValue(Symbol(MoviePlayer::kPlayingKey), playing, false));
    EXPECT_TRUE(set.GetKeyValue(Symbol(MoviePlayer::kVolumeScaleKey), scale, false));
    EXPECT_TRUE(name.empty() && texture.empty());
    EXPECT_FALSE(looping || playing);
    EXPECT_EQ(scale, 2.0f);
    Set<Symbol> keys;
    set.GetKeys(keys, false);
    EXPECT_EQ(keys.size(), 5u);
    const auto permissions =
        std::filesystem::status(mFolder / "Properties/Modules/module_movieplayer.prop").permissions();
    EXPECT_EQ(permissions & std::filesystem::perms::owner_write, std::filesystem::perms::none);
}
