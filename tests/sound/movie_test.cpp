// Movies played headless on the virtual clock: pictures by their times, clicks, loops, asynchronous
// movies, the rectangle of `pos`, archives, the sound through the mixer, errors and broken files.
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include "../archive/archive_fixtures.h"
#include "movie_fixtures.h"
#include "shell/shell.h"
#include "sound/mix/movie_decode.h"
#include "sound/sound.h"
#include "sound/sound_fixtures.h"
#include "platform/system_files.h"
#include "support/test_game.h"

namespace {

constexpr int kStartMs = 505;  // *start begins after the start-up pause

// Red for 10 pictures (0.4 s), then blue for 15 (0.6 s): one second at 25 pictures a second.
const std::string& redThenBlue() {
    static const std::string bytes = [] {
        MovieSpecForTest s;
        s.scenes = {{255, 0, 0, 10}, {0, 0, 255, 15}};
        return makeMovie(s);
    }();
    return bytes;
}

// The colour the window showed at each `@MS screenshot NAME` line, by name.
struct Shots {
    std::map<std::string, std::array<int, 3>> at;  // name -> r, g, b of the sampled pixel
    int x = 80, y = 60;
};

struct MovieGame {
    std::unique_ptr<TestGame> game;
    std::string exit;
    Shots shots;
    uint32_t endMs = 0;

    MovieGame(const std::string& script, std::map<std::string, std::string> files, const std::string& input = "",
              int sampleX = 80, int sampleY = 60, const std::string& define = "") {
        files["0.txt"] = "*define\n" + define + "game\n*start\n" + script + "\nend\n";
        shots.x = sampleX;
        shots.y = sampleY;
        game = std::make_unique<TestGame>(files);
        Engine& e = game->e();
        game->platform->onScreenshot = [this, &e](const std::string& name) {
            const Surface* movie = movieWindowPicture(e);
            const Surface& s = movie ? *movie : e.screen.displaySurface;
            const uint8_t* p = s.at(shots.x, shots.y);
            shots.at[name] = {p[2], p[1], p[0]};
        };
        exit = game->run(input);
        endMs = e.platform.nowMs();
    }
    Engine& e() { return game->e(); }
};

::testing::AssertionResult near(const std::array<int, 3>& got, int r, int g, int b) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[static_cast<size_t>(i)] - std::array<int, 3>{r, g, b}[static_cast<size_t>(i)]) > 24)
            return ::testing::AssertionFailure() << "got " << got[0] << "," << got[1] << "," << got[2];
    return ::testing::AssertionSuccess();
}

TEST(Movies, AMovieEndsByItselfShowingEachPictureAtItsTime) {
    ASSERT_FALSE(redThenBlue().empty()) << "FFmpeg's MPEG-1 encoder is missing";
    MovieGame g("mpegplay2 %1,\"m.mpg\",0", {{"m.mpg", redThenBlue()}},
                "@700 screenshot early\n@1200 screenshot late\n@1800 screenshot after\n");
    ASSERT_EQ(g.exit, "end");
    EXPECT_EQ(g.game->num(1), 1);
    EXPECT_TRUE(near(g.shots.at["early"], 255, 0, 0));
    EXPECT_TRUE(near(g.shots.at["late"], 0, 0, 255));
    EXPECT_TRUE(near(g.shots.at["after"], 0, 0, 0)) << "the scene is back after the movie";
    EXPECT_GE(g.endMs, kStartMs + 960u);
    EXPECT_LE(g.endMs, kStartMs + 1100u);
}

TEST(Movies, AClickEndsAMovieOnlyWhenItsFlagAllows) {
    for (const char* command : {"avi", "mpegplay"}) {
        MovieGame skippable(std::string(command) + " \"m.mpg\",1", {{"m.mpg", redThenBlue()}}, "@700 click\n");
        EXPECT_EQ(skippable.exit, "end") << command;
        EXPECT_LT(skippable.endMs, 760u) << command;
        MovieGame fixed(std::string(command) + " \"m.mpg\",0", {{"m.mpg", redThenBlue()}}, "@700 click\n");
        EXPECT_EQ(fixed.exit, "end") << command;
        EXPECT_GE(fixed.endMs, kStartMs + 960u) << command;
    }
}

TEST(Movies, ALoopingMovieRestartsUntilAClick) {
    MovieGame g("movie \"m.mpg\",loop,click", {{"m.mpg", redThenBlue()}},
                "@1700 screenshot second_pass_red\n@2200 screenshot second_pass_blue\n@3000 click\n");
    EXPECT_EQ(g.exit, "end");
    EXPECT_TRUE(near(g.shots.at["second_pass_red"], 255, 0, 0));
    EXPECT_TRUE(near(g.shots.at["second_pass_blue"], 0, 0, 255));
    EXPECT_GE(g.endMs, 3000u);
    EXPECT_LT(g.endMs, 3060u);
}

TEST(Movies, AnAsynchronousMovieRunsBesideTheScriptUntilStopped) {
    MovieGame g("movie \"m.mpg\",async\nwait 300\nmovie stop\nwait 100", {{"m.mpg", redThenBlue()}},
                "@600 dump /dev/null\n@700 screenshot during\n@950 screenshot stopped\n");
    EXPECT_EQ(g.exit, "end");
    EXPECT_TRUE(near(g.shots.at["during"], 255, 0, 0));
    EXPECT_TRUE(near(g.shots.at["stopped"], 0, 0, 0));
    EXPECT_LT(g.endMs, kStartMs + 1000u) << "the script did not wait for the movie";
    EXPECT_EQ(g.e().sound.movie.name, "");
    // A non-looping asynchronous movie ends by itself at its end.
    MovieGame ends("movie \"m.mpg\",async\nwait 1500", {{"m.mpg", redThenBlue()}}, "@1800 screenshot after\n");
    EXPECT_TRUE(near(ends.shots.at["after"], 0, 0, 0));
    EXPECT_FALSE(ends.e().sound.movie.playing);
}

TEST(Movies, PosPlacesAndScalesThePicture) {
    for (auto [x, y, inside] : {std::tuple{110, 60, true}, std::tuple{99, 60, false}, std::tuple{163, 97, true},
                                std::tuple{164, 60, false}, std::tuple{110, 98, false}}) {
        MovieGame g("movie \"m.mpg\",pos,100,50,64,48", {{"m.mpg", redThenBlue()}}, "@700 screenshot s\n", x, y);
        if (inside)
            EXPECT_TRUE(near(g.shots.at["s"], 255, 0, 0)) << x << "," << y;
        else
            EXPECT_TRUE(near(g.shots.at["s"], 0, 0, 0)) << x << "," << y;
    }
}

TEST(Movies, ThePictureKeepsItsTopUpInsideTheScreenAndStickingOut) {
    // Red above, blue below; a rectangle inside the screen and one that sticks out at its top left.
    MovieSpecForTest s;
    s.frames = 25;
    s.paint = [&s](int, std::vector<uint8_t>& rgb) {
        for (size_t i = 0; i < rgb.size(); i += 3) {
            const bool top = i / 3 / static_cast<size_t>(s.width) < static_cast<size_t>(s.height / 2);
            rgb[i] = top ? 255 : 0;
            rgb[i + 1] = 0;
            rgb[i + 2] = top ? 0 : 255;
        }
    };
    const std::string movie = makeMovie(s);
    struct Case {
        const char* pos;
        int x, topY, bottomY;
    } cases[] = {{"100,50,160,120", 180, 60, 160}, {"-80,50,160,120", 40, 60, 160}};
    for (const Case& c : cases) {
        MovieGame top("movie \"m.mpg\",pos," + std::string(c.pos), {{"m.mpg", movie}}, "@700 screenshot s\n", c.x, c.topY);
        EXPECT_TRUE(near(top.shots.at["s"], 255, 0, 0)) << c.pos;
        MovieGame bottom("movie \"m.mpg\",pos," + std::string(c.pos), {{"m.mpg", movie}}, "@700 screenshot s\n", c.x, c.bottomY);
        EXPECT_TRUE(near(bottom.shots.at["s"], 0, 0, 255)) << c.pos;
    }
}

TEST(Movies, AMovieFromAnArchiveLeavesNoTemporaryFile) {
    MovieGame g("mpegplay2 %1,\"op.mpg\",0", {{"arc.kpa", makeArchive({{"op.mpg", redThenBlue()}})}},
                "@700 screenshot s\n", 80, 60, "kpa\n");
    EXPECT_EQ(g.exit, "end");
    EXPECT_EQ(g.game->num(1), 1);
    EXPECT_TRUE(near(g.shots.at["s"], 255, 0, 0));
    DIR* d = opendir(g.e().tempDir.c_str());
    ASSERT_NE(d, nullptr);
    int files = 0;
    while (dirent* ent = readdir(d))
        if (std::string(ent->d_name) != "." && std::string(ent->d_name) != "..") ++files;
    closedir(d);
    EXPECT_EQ(files, 0);
}

// A movie plays the file the file gate found: when the name is swapped for a link out of the game
// folder while it plays, the file it reads (a looping movie opens its sound again at each pass) is
// still the one that was found.
TEST(Movies, APlayingMovieKeepsTheFileTheGateFound) {
    const std::string outside = makeTempFolder();
    writeFile(outside + "/other.mpg", "not the movie");
    TestGame game({{"0.txt", "*define\ngame\n*start\nmovie \"m.mpg\",loop,async\nwait 400\nmovie stop\nend\n"},
                   {"m.mpg", redThenBlue()}});
    Engine& e = game.e();
    std::string read;
    game.platform->onScreenshot = [&](const std::string&) {
        const std::string name = game.dir + "/m.mpg";
        ASSERT_EQ(unlink(name.c_str()), 0);
        ASSERT_EQ(symlink((outside + "/other.mpg").c_str(), name.c_str()), 0);
        read = readFile(e.sound.movie.path);
    };
    EXPECT_EQ(game.run("@700 screenshot swap\n"), "end") << game.fatalText();
    EXPECT_TRUE(read == redThenBlue()) << "read " << read.size() << " bytes";
    EXPECT_EQ(e.sound.movie.file, -1) << "the file is let go when the movie stops";
    removeTree(outside);
}

TEST(Movies, TheSoundPlaysThroughTheMixerAtTheMusicVolume) {
    SoundGame loud("mpegplay \"m.mpg\",0\nwait 500", {{"m.mpg", redThenBlue()}});
    ASSERT_EQ(loud.exit, "end");
    EXPECT_NEAR(loud.recording.rmsMs(kStartMs + 100, kStartMs + 900), 0.5 * 32767 / std::sqrt(2.0), 1500);
    EXPECT_EQ(loud.recording.rmsMs(kStartMs + 1150, kStartMs + 1400), 0) << "the sound ends with the movie";
    SoundGame quiet("bgmvol 0\nmpegplay \"m.mpg\",0", {{"m.mpg", redThenBlue()}});
    EXPECT_EQ(quiet.recording.rmsMs(0, 2000), 0);
}

// Every sample the sound stream gives until its end.
std::vector<float> allSamples(AudioStream& s) {
    std::vector<float> out;
    float block[2 * 1024];
    for (int n; (n = s.read(block, 1024)) > 0;) out.insert(out.end(), block, block + 2 * n);
    return out;
}

TEST(Movies, TheSoundOpenedBesideThePicturesIsTheSoundOpenedAlone) {
    // A file with a header naming its streams, and one whose streams show only as it is read; and
    // one without sound.
    MovieSpecForTest avi, silent;
    avi.scenes = silent.scenes = {{0, 255, 0, 12}};
    avi.format = "avi";
    silent.toneAmplitude = 0;
    for (const std::string& bytes : {redThenBlue(), makeMovie(avi), makeMovie(silent)}) {
        const MovieInput in{"", std::make_shared<const std::vector<char>>(bytes.begin(), bytes.end())};
        std::string why;
        auto video = MovieVideo::open(in, why);
        ASSERT_TRUE(video) << why;
        auto alone = openMovieAudio(in, false);
        auto beside = video->openSound();
        ASSERT_EQ(alone == nullptr, beside == nullptr);
        if (!alone) continue;
        const std::vector<float> expected = allSamples(*alone);
        EXPECT_GT(expected.size(), 2u * 44100 / 3);
        EXPECT_EQ(allSamples(*beside), expected);
    }
}

TEST(Movies, BadOptionsAndFilesGiveTheirErrors) {
    struct Case {
        std::string script, caption, message;
    } cases[] = {
        {"movie \"m.mpg\",bounce", "エラー", "movie命令に与えるパラメータが間違っています。"},
        {"movie \"m.mpg\",async\nmovie again", "エラー", "movie命令への指定が間違っています。"},
        {"mpegplay2 1,\"m.mpg\",0", "構文エラー", "mpegplay2の第一引数は数字変数です。"},
        {"mpegplay \"none.mpg\",0", "ロードエラー", "ファイルnone.mpgを開けません。"},
    };
    for (const Case& c : cases) {
        TestGame g({{"0.txt", "*define\ngame\n*start\n" + c.script + "\nend\n"}, {"m.mpg", redThenBlue()}});
        g.expectFatal("", c.caption, c.message, c.script);
    }
    MovieGame quiet("noloaderror\nmovie \"none.mpg\"\nmovie stop\nmov %1,1", {});
    EXPECT_EQ(quiet.exit, "end");
    EXPECT_EQ(quiet.game->num(1), 1);
}

TEST(Movies, BrokenMovieFilesNeverCrash) {
    std::string good = redThenBlue();
    std::string random;
    uint32_t seed = 7;
    for (int i = 0; i < 20000; ++i) random += static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    for (const std::string& bytes : {good.substr(0, good.size() / 3), random, std::string(), good.substr(0, 200)}) {
        MovieGame g("mpegplay2 %1,\"m.mpg\",0\nmov %2,1", {{"m.mpg", bytes}});
        EXPECT_EQ(g.exit, "end");
        EXPECT_EQ(g.game->num(2), 1);
        EXPECT_LE(g.game->num(1), 1);
    }
    // A file with the streams' headers and no picture at all, and one with no video stream.
    MovieSpecForTest none;
    none.paint = [](int, std::vector<uint8_t>&) {};
    none.frames = 0;
    for (const std::string& bytes : {makeMovie(none), toneOgg(44100)}) {
        MovieGame g("mpegplay2 %1,\"m.mpg\",0\nmov %2,1", {{"m.mpg", bytes}});
        EXPECT_EQ(g.exit, "end");
        EXPECT_EQ(g.game->num(2), 1);
        EXPECT_LT(g.endMs, kStartMs + 100u) << "nothing to show, nothing to wait for";
    }
    MovieGame empty("mpegplay2 %1,\"m.mpg\",0", {{"m.mpg", ""}});
    EXPECT_EQ(empty.game->num(1), 0) << "a file with no video is no movie";
}

TEST(Movies, ABrokenGapInThePicturesTimesDoesNotHoldTheGame) {
    // Red, then blue stamped two minutes later: the blue comes one frame after the red, and the rest
    // keeps its pace.
    MovieSpecForTest s;
    s.scenes = {{255, 0, 0, 10}, {0, 0, 255, 15}};
    s.jumpAt = 10;
    s.jumpFrames = 25 * 120;
    MovieGame g("mpegplay2 %1,\"m.mpg\",0", {{"m.mpg", makeMovie(s)}}, "@1200 screenshot blue\n");
    EXPECT_EQ(g.exit, "end");
    EXPECT_EQ(g.game->num(1), 1);
    EXPECT_TRUE(near(g.shots.at["blue"], 0, 0, 255));
    EXPECT_LE(g.endMs, kStartMs + 1100u);
}

// The headless window, keeping what it was shown when (the colour at the sampled point), with a
// display change that takes `fullscreenMs` of the clock, as a real mode switch does.
class ShowingPlatform : public HeadlessPlatform {
public:
    int x = 80, y = 60;
    uint32_t fullscreenMs = 0;
    std::vector<std::pair<uint32_t, std::array<int, 3>>> shown;

    void present(const Surface& s, const Rect& r) override {
        if (s.loaded() && x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) {
            const uint8_t* p = s.at(x, y);
            shown.push_back({nowMs(), {p[2], p[1], p[0]}});
        }
    }
    void setFullscreen(bool on) override {
        sleepMs(fullscreenMs);
        HeadlessPlatform::setFullscreen(on);
    }
    // The colour on show at `ms`.
    std::array<int, 3> at(uint32_t ms) const {
        std::array<int, 3> c{-1, -1, -1};
        for (const auto& [when, colour] : shown)
            if (when <= ms) c = colour;
        return c;
    }
};

struct WatchedGame {
    ShowingPlatform* window;
    std::unique_ptr<SoundGame> game;
    WatchedGame(const std::string& script, const std::string& movie, const std::string& input = "", uint32_t fullscreenMs = 0) {
        auto p = std::make_unique<ShowingPlatform>();
        p->fullscreenMs = fullscreenMs;
        window = p.get();
        game = std::make_unique<SoundGame>(script, std::map<std::string, std::string>{{"m.mpg", movie}}, input, 60000,
                                           std::move(p));
    }
    const Recording& sound() const { return game->recording; }
    MovieState& movie() { return game->e().sound.movie; }
};

TEST(Movies, TheFullScreenSwitchPausesPictureAndSound) {
    // The switch at 600 takes 500 ms: the movie stops for it and goes on where it was.
    WatchedGame g("mpegplay2 %1,\"m.mpg\",0", redThenBlue(), "@600 menu 40002\n", 500);
    EXPECT_EQ(g.game->exit, "end");
    EXPECT_TRUE(g.game->e().platform.isFullscreen());
    EXPECT_TRUE(near(g.window->at(1300), 255, 0, 0)) << "still the red part, 300 ms of movie later";
    EXPECT_TRUE(near(g.window->at(1600), 0, 0, 255));
    EXPECT_EQ(g.sound().rmsMs(620, 1080), 0) << "the sound waits too";
    EXPECT_GT(g.sound().rmsMs(1120, 1900), 5000);
    const uint32_t end = g.game->e().platform.nowMs();
    EXPECT_GE(end, kStartMs + 1500u);
    EXPECT_LE(end, kStartMs + 1560u);
}

TEST(Movies, TheMusicVolumeChangesAPlayingMoviesSound) {
    WatchedGame g("movie \"m.mpg\",async\nwait 300\nbgmvol 50\nwait 200\nbgmvol 0\nwait 200\nbgmvol 100\nwait 200",
                  redThenBlue());
    const double full = g.sound().rmsMs(kStartMs + 50, kStartMs + 290);
    EXPECT_GT(full, 5000);
    // 50 is an attenuation of 50, -12.5 dB.
    EXPECT_NEAR(g.sound().rmsMs(kStartMs + 350, kStartMs + 490) / full, std::pow(10.0, -12.5 / 20), 0.03);
    EXPECT_EQ(g.sound().rmsMs(kStartMs + 550, kStartMs + 690), 0);
    EXPECT_NEAR(g.sound().rmsMs(kStartMs + 750, kStartMs + 890) / full, 1.0, 0.03);
}

TEST(Movies, LatePicturesAreSkippedAndTheRestShownOnTime) {
    // 50 pictures a second, moved on by the 30 ms timer while the script waits: about every third
    // picture is already followed by a due one and is skipped; the colours still change on time.
    MovieSpecForTest fast;
    fast.fps = 50;
    fast.scenes = {{255, 0, 0, 25}, {0, 0, 255, 25}};
    WatchedGame async("movie \"m.mpg\",async\nwait 1500", makeMovie(fast));
    const MovieState& mv = async.movie();
    EXPECT_EQ(mv.shownPictures + mv.droppedPictures, 50);
    EXPECT_GE(mv.droppedPictures, 12);
    EXPECT_LE(mv.droppedPictures, 20);
    EXPECT_TRUE(near(async.window->at(kStartMs + 450), 255, 0, 0));
    EXPECT_TRUE(near(async.window->at(kStartMs + 560), 0, 0, 255));
    // A blocking movie waits for each picture's time: none is late.
    WatchedGame blocking("mpegplay \"m.mpg\",0", makeMovie(fast));
    EXPECT_EQ(blocking.movie().shownPictures, 50);
    EXPECT_EQ(blocking.movie().droppedPictures, 0);
}

TEST(Movies, ALoopingMovieKeepsPictureAndSoundTogetherPassAfterPass) {
    // A tone only under the red pictures: after five passes it still starts and stops with them.
    MovieSpecForTest s;
    s.scenes = {{255, 0, 0, 10}, {0, 0, 255, 15}};
    s.sound = [](double t) { return t < 0.4 ? std::sin(2 * M_PI * 440 * t) : 0.0; };
    WatchedGame g("movie \"m.mpg\",loop,async\nwait 5500\nmovie stop", makeMovie(s));
    for (int pass = 0; pass < 5; ++pass) {
        const double start = kStartMs + 1000.0 * pass;
        SCOPED_TRACE(pass);
        EXPECT_TRUE(near(g.window->at(static_cast<uint32_t>(start + 200)), 255, 0, 0));
        EXPECT_TRUE(near(g.window->at(static_cast<uint32_t>(start + 700)), 0, 0, 255));
        EXPECT_GT(g.sound().rmsMs(start + 40, start + 360), 5000);
        EXPECT_LT(g.sound().rmsMs(start + 460, start + 960), 300);
    }
}

}  // namespace
