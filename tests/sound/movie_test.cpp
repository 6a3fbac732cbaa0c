// Movies played headless on the virtual clock: pictures by their times, clicks, loops, asynchronous
// movies, the rectangle of `pos`, archives, the sound through the mixer, errors and broken files.
#include <gtest/gtest.h>
#include <dirent.h>

#include "../archive/archive_fixtures.h"
#include "movie_fixtures.h"
#include "shell/shell.h"
#include "sound/mix/movie_decode.h"
#include "sound/sound.h"
#include "sound/sound_fixtures.h"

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

TEST(Movies, TheSoundPlaysThroughTheMixerAtTheMusicVolume) {
    SoundGame loud("mpegplay \"m.mpg\",0\nwait 500", {{"m.mpg", redThenBlue()}});
    ASSERT_EQ(loud.exit, "end");
    EXPECT_NEAR(loud.recording.rmsMs(kStartMs + 100, kStartMs + 900), 0.5 * 32767 / std::sqrt(2.0), 1500);
    EXPECT_EQ(loud.recording.rmsMs(kStartMs + 1150, kStartMs + 1400), 0) << "the sound ends with the movie";
    SoundGame quiet("bgmvol 0\nmpegplay \"m.mpg\",0", {{"m.mpg", redThenBlue()}});
    EXPECT_EQ(quiet.recording.rmsMs(0, 2000), 0);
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
    MovieGame empty("mpegplay2 %1,\"m.mpg\",0", {{"m.mpg", ""}});
    EXPECT_EQ(empty.game->num(1), 0) << "a file with no video is no movie";
}

}  // namespace
