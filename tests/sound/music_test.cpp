// Music, MIDI, CD tracks and the single wave sound heard through --audio-out: fades, loopbgm's
// hand-over, the loop start, volumes, down mode and broken files.
#include <gtest/gtest.h>

#include "core/sjis.h"
#include "shell/shell.h"
#include "sound/sound.h"
#include "sound/sound_fixtures.h"

namespace {

constexpr int kStartMs = 505;  // *start begins after the start-up pause
// The recording runs at 44.1 frames a millisecond, so *start's first frame is 505 × 441 / 10 =
// 22270 (the half frame dropped by integer division); tests index `recording.left` from here.
const size_t kStartFrame = kStartMs * 441 / 10;

// Two constant parts: `a` for the first `split` frames, `b` for the rest.
std::string twoPartWav(int split, float a, int frames, float b) {
    // Sixteen-bit stereo at 44100 Hz, each frame's value chosen by its index; for example
    // twoPartWav(2205, 0.25f, 4410, 0.5f) gives 50 ms at 0.25 (8192 in the recording) and then 50
    // ms at 0.5 (16384).
    return makeSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, frames, [=](int i) { return i < split ? a : b; });
}

// One middle C for half a second (96 ticks at 120 beats a minute).
std::string oneNoteMidi() {
    const unsigned char bytes[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                   'M', 'T', 'r', 'k', 0, 0, 0, 13,
                                   0x00, 0xc0, 0x00,        // piano
                                   0x00, 0x90, 0x3c, 0x64,  // note on
                                   0x60, 0x80, 0x3c, 0x40,  // note off after 96 ticks
                                   0x00, 0xff, 0x2f, 0x00};
    // Building the string with sizeof keeps the zero bytes inside the header, which a constructor
    // taking only a C string would stop at.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// The file is 4410 frames (100 ms) at 0.5, which is 16384 in the recording; an RMS within 2 of
// that across 300 ms means the three loop seams left no gap.
TEST(Music, BgmPlaysLoopingAndTheDumpNamesIt) {
    SoundGame g("bgm \"m.wav\"\nwait 300", {{"m.wav", constantWav(4410, 0.5f)}});
    ASSERT_EQ(g.exit, "end");
    EXPECT_EQ(g.recording.left[kStartFrame], 16384);
    EXPECT_NEAR(g.recording.rmsMs(kStartMs, kStartMs + 300), 16384, 2) << "the 100 ms file loops without a gap";
    std::string dump = dumpState(g.e());
    EXPECT_NE(dump.find("\"bgm\": \"m.wav\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"bgm_playing\": true"), std::string::npos) << dump;
}

// bgmonce plays the 100 ms file once, so from 110 ms on the recording is silent, leaving 10 ms of
// margin; bgmvol 101 lies outside 0 to 100 and must stop the game with the volume error.
TEST(Music, BgmonceEndsAndVolumeZeroIsSilent) {
    SoundGame once("bgmonce \"m.wav\"\nwait 300", {{"m.wav", constantWav(4410, 0.5f)}});
    EXPECT_EQ(once.recording.rmsMs(kStartMs + 110, kStartMs + 300), 0);
    EXPECT_NE(dumpState(once.e()).find("\"bgm_playing\": false"), std::string::npos);
    SoundGame silent("bgmvol 0\nbgm \"m.wav\"\nwait 300\ngetbgmvol %1", {{"m.wav", constantWav(4410, 0.5f)}});
    EXPECT_EQ(silent.recording.rmsMs(0, 900), 0);
    EXPECT_EQ(silent.game->num(1), 0);
    SoundGame bad("bgmvol 101", {});
    EXPECT_NE(bad.game->fatalText().find("ボリュームは０～１００です。"), std::string::npos);
}

TEST(Music, AFadeOutIsHalfwayInDecibelsAtHalfItsTime) {
    SoundGame g("bgm \"m.wav\"\nwait 500\nbgmfadeout 1000\nbgmstop\nwait 500", {{"m.wav", constantWav(44100, 0.5f)}});
    ASSERT_EQ(g.exit, "end");
    const double fadeStart = kStartMs + 500;
    EXPECT_NEAR(g.recording.rmsMs(fadeStart - 100, fadeStart), 16384, 2);
    // Halfway the attenuation is 50: -12.5 dB.
    EXPECT_NEAR(g.recording.rmsMs(fadeStart + 490, fadeStart + 510), 16384 * std::pow(10.0, -1250 / 2000.0), 400);
    EXPECT_EQ(g.recording.rmsMs(fadeStart + 1010, fadeStart + 1400), 0);
    // bgmstop runs only after the fade; the clock passing fadeStart + 1400 shows the script waited
    // 1000 ms for the fade and then the 500 ms wait.
    EXPECT_GT(g.e().platform.nowMs(), fadeStart + 1400) << "the script waited for the fade";
}

TEST(Music, AFadeInStartsSilent) {
    SoundGame g("bgmfadein 1000\nbgm \"m.wav\"\nwait 100", {{"m.wav", constantWav(44100, 0.5f)}});
    // Over the first 10 ms the fade has not yet raised the level at all; after 1020 ms it has
    // finished and the file plays at its full 16384.
    EXPECT_EQ(g.recording.rmsMs(kStartMs, kStartMs + 9), 0) << "the first step is silent";
    EXPECT_LT(g.recording.rmsMs(kStartMs + 10, kStartMs + 20), 1000);
    EXPECT_NEAR(g.recording.rmsMs(kStartMs + 1020, kStartMs + 1080), 16384, 2);
}

TEST(Music, LoopbgmRunsItsIntroIntoItsLoopWithoutAGap) {
    // The intro ends in the middle of a block of the mixer (4447 frames is no whole number of 5 ms).
    SoundGame g("loopbgm \"intro.wav\",\"loop.wav\"\nwait 400",
                {{"intro.wav", constantWav(4447, 0.25f)}, {"loop.wav", constantWav(2205, 0.5f)}});
    ASSERT_EQ(g.exit, "end");
    EXPECT_EQ(g.recording.left[kStartFrame], 8192);
    EXPECT_EQ(g.recording.left[kStartFrame + 4446], 8192);
    // Frame 4446 is the intro's last frame at 8192 and frame 4447 is the loop's first at 16384, so
    // the hand-over lands inside a mixer block with no repeated or missing frame.
    EXPECT_EQ(g.recording.left[kStartFrame + 4447], 16384) << "the loop starts at the very next frame";
    // 400 ms is 17640 frames; every frame from the hand-over to there must be the loop's level.
    for (size_t i = kStartFrame + 4447; i < kStartFrame + 400 * 441 / 10; ++i)
        ASSERT_EQ(g.recording.left[i], 16384) << "frame " << i;
    EXPECT_EQ(g.e().sound.music.loopPhase, 2);
    SoundGame stopped("loopbgm \"intro.wav\",\"loop.wav\"\nwait 200\nloopbgmstop\nwait 100",
                      {{"intro.wav", constantWav(4410, 0.25f)}, {"loop.wav", constantWav(2205, 0.5f)}});
    // The intro is 100 ms, so at 200 ms the loop is playing; after loopbgmstop nothing may be
    // heard.
    EXPECT_EQ(stopped.recording.rmsMs(kStartMs + 201, kStartMs + 300), 0);
}

TEST(Music, TheParenthesisedFormLoopsBackToItsStart) {
    std::string song = twoPartWav(2205, 0.25f, 4410, 0.5f);
    SoundGame plain("bgm \"m.wav\"\nwait 200", {{"m.wav", song}});
    // Frame 4410 is the song's end, so a plain loop starts again on the quiet first part.
    EXPECT_EQ(plain.recording.left[kStartFrame + 4410], 8192) << "a plain loop starts over";
    // The "(0.05)" prefix puts the loop start at 0.05 s, which is frame 2205; from there to 200 ms
    // (8820 frames) each frame must be the loud part.
    SoundGame from("bgm \"(0.05)m.wav\"\nwait 200", {{"m.wav", song}});
    EXPECT_EQ(from.recording.left[kStartFrame], 8192);
    for (size_t i = kStartFrame + 2205; i < kStartFrame + 200 * 441 / 10; ++i)
        ASSERT_EQ(from.recording.left[i], 16384) << "frame " << i;
    EXPECT_TRUE(from.e().sound.music.loopStartFlag);
    EXPECT_EQ(from.e().sound.music.loopStartText, "0.05");
}

TEST(Music, DownModeHalvesTheMusicWhileTheVoicePlays) {
    // The voice file is 22050 frames of silence, so only the music is heard: 500 ms lowered by
    // 12.5 dB (about 9213), then rising back to 16384.
    SoundGame g("bgmdownmode 1\nbgm \"m.wav\"\ndwave 0,\"quiet.wav\"\nwait 900",
                {{"m.wav", constantWav(44100, 0.5f)}, {"quiet.wav", constantWav(22050, 0.0f)}});
    ASSERT_EQ(g.exit, "end");
    EXPECT_NEAR(g.recording.rmsMs(kStartMs + 350, kStartMs + 480), 16384 * std::pow(10.0, -1250 / 2000.0), 60);
    EXPECT_GT(g.recording.rmsMs(kStartMs + 590, kStartMs + 600), 6000) << "going back up once the voice ended";
    EXPECT_NEAR(g.recording.rmsMs(kStartMs + 800, kStartMs + 900), 16384, 2) << "and back at the volume set";
    // The lowering for the voice must leave the script's own music attenuation untouched at 0.
    EXPECT_EQ(g.e().window.musicAttenuation, 0) << "the volume the script set stays";
}

TEST(Music, Mp3MusicAndTheMvVoiceLineAtTheVoiceVolume) {
    const int mp3 = 0x230000 | 0x0082;  // MPEG layer III
    // A 440 Hz sine at amplitude 0.5, whose RMS is 16384 / √2 ≈ 11585; the wider tolerances allow
    // for the MP3 codec.
    std::string song = makeSound(mp3, 44100, 2, 44100, [](int i) { return 0.5f * std::sin(2 * M_PI * 440.0 * i / 44100); });
    ASSERT_FALSE(song.empty());
    SoundGame g("bgm \"m.mp3\"\nwait 300", {{"m.mp3", song}});
    ASSERT_EQ(g.exit, "end");
    EXPECT_NEAR(g.recording.rmsMs(kStartMs + 100, kStartMs + 250), 16384 / std::sqrt(2.0), 800);
    // mvhi plays voice/hi.mp3; voicevol 50 scales it by the same -12.5 dB factor, about 6515.
    SoundGame voice("voicevol 50\nmvhi\nwait 300\ngetbgmvol %1", {{"voice/hi.mp3", song}});
    ASSERT_EQ(voice.exit, "end");
    EXPECT_NEAR(voice.recording.rmsMs(kStartMs + 100, kStartMs + 250), 16384 / std::sqrt(2.0) * std::pow(10.0, -1250 / 2000.0), 300);
    EXPECT_EQ(voice.game->num(1), 100) << "the music volume stays as the script set it";
}

// The first pass saves in the middle of a page, changes the music and loads: what played at the
// page's start plays again (bgm, bgmsave, loopbgm, a looping MIDI file or CD track), nothing else does.
TEST(Music, WhatPlayedAtTheSavePointPlaysAgainAfterALoad) {
    struct Case {
        const char* before;  // music at the save point
        const char* after;   // music changed between the save and the load
        double level;        // the music's level at the end (-1: the MIDI note, some sound)
        const char* bgm;     // the dump's names at the end
        const char* midi;
    };
    const Case cases[] = {
        {"bgm \"a.wav\"", "bgm \"b.wav\"", 16384, "a.wav", ""},
        {"bgmsave \"long.wav\"", "bgmstop", 16384, "long.wav", ""},
        {"bgmonce \"long.wav\"", "bgmstop", 0, "", ""},
        {"", "bgm \"b.wav\"", 0, "", ""},
        {"loopbgm \"i.wav\",\"a.wav\"", "loopbgmstop", 16384, "a.wav", ""},
        {"play \"m.mid\"", "playstop", -1, "", "m.mid"},
        {"play \"*2\"", "playstop", 16384, "", ""},
    };
    const std::map<std::string, std::string> files{{"a.wav", constantWav(4410, 0.5f)},
                                                   {"b.wav", constantWav(4410, 0.25f)},
                                                   {"i.wav", constantWav(441, 0.125f)},
                                                   {"long.wav", constantWav(441000, 0.5f)},
                                                   {"m.mid", oneNoteMidi()},
                                                   {"cd/track02.wav", constantWav(4410, 0.5f)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        // The @ waits for a click, once on the first pass and once after the load goes back to the
        // page, which is why the input holds two clicks; %300 is 1 by the save, so the second pass
        // jumps to *loaded instead of saving again.
        SoundGame g(std::string(c.before) + "\nwait 100\nこんにちは@\nif %300==1 goto *loaded\nmov %300,1\nsavegame 1\n" +
                        c.after + "\nwait 100\nloadgame 1\n*loaded\nwait 300",
                    files, "click\nclick\n");
        ASSERT_EQ(g.exit, "end") << g.game->fatalText();
        const size_t end = g.recording.frames();
        // The level is measured from 250 ms to 10 ms before the recording's end, inside the final
        // 300 ms wait.
        const double level = g.recording.rms(end - Recording::frameAt(250), end - Recording::frameAt(10));
        // A level of -1 marks the MIDI case, where only some sound is asked for, not a set level.
        if (c.level < 0)
            EXPECT_GT(level, 100);
        else
            EXPECT_NEAR(level, c.level, 2);
        std::string dump = dumpState(g.e());
        // A case's empty name asks that the dump show that field empty.
        EXPECT_NE(dump.find(std::string("\"bgm\": \"") + c.bgm + "\""), std::string::npos) << dump;
        EXPECT_NE(dump.find(std::string("\"midi\": \"") + c.midi + "\""), std::string::npos) << dump;
    }
}

TEST(Midi, PlaysThroughTheSynthesizerAndStops) {
    SoundGame g("playonce \"a.mid\"\nwait 300\nplaystop\nwait 200", {{"a.mid", oneNoteMidi()}});
    ASSERT_EQ(g.exit, "end");
    // The note lasts 500 ms, so it still sounds when playstop comes at 300 ms; from 310 ms on
    // there must be silence.
    EXPECT_GT(g.recording.rmsMs(kStartMs + 20, kStartMs + 300), 300);
    EXPECT_EQ(g.recording.rmsMs(kStartMs + 310, kStartMs + 500), 0);
}

TEST(Midi, BrokenSequencesPlayNothingAndPackedNamesNeedAPlugin) {
    for (const char* bytes : {"", "MThd", "MThd\0\0\0\6\0\0\0\1\0\140MTrk\377\377\377\377"}) {
        SoundGame g("play \"bad.mid\"\nwait 100\nmov %1,3", {{"bad.mid", bytes}});
        EXPECT_EQ(g.exit, "end");
        // %1 set after the broken file shows the script went on past it.
        EXPECT_EQ(g.game->num(1), 3);
    }
    SoundGame packed("play \"song.MID\"", {{"song.MID", oneNoteMidi()}});
    // An upper-case .MID name must stop the game with a load error.
    EXPECT_EQ(packed.game->fatalCaption(), "ロードエラー");
}

TEST(CdTracks, PlayFromTheGameFoldersCdFolder) {
    std::map<std::string, std::string> disc{{"cd/track02.wav", constantWav(4410, 0.5f)}};
    SoundGame two("play \"*2\"\nwait 200", disc);
    // track02 is 100 ms; an RMS of 16384 over 200 ms shows it looped.
    EXPECT_NEAR(two.recording.rmsMs(kStartMs, kStartMs + 200), 16384, 2) << "looping";
    EXPECT_NE(dumpState(two.e()).find("\"cd_track\": 2"), std::string::npos);
    SoundGame past("playonce *3\nwait 200", disc);
    // Track 3 is past the disc, so the last track plays once: 100 ms of sound, then silence.
    EXPECT_NEAR(past.recording.rmsMs(kStartMs, kStartMs + 100), 16384, 2) << "past the last track plays the last";
    EXPECT_EQ(past.recording.rmsMs(kStartMs + 101, kStartMs + 200), 0);
    SoundGame data("play \"*2\"\nwait 100", {});
    EXPECT_EQ(data.recording.rmsMs(0, 600), 0) << "a data disc plays nothing";
    SoundGame volume("setcdvol 0\nplay \"*2\"\nwait 100\ngetcdvol %1", disc);
    EXPECT_EQ(volume.recording.rmsMs(0, 600), 0);
    EXPECT_EQ(volume.game->num(1), 0);
}

TEST(CdTracks, StoppingFadesUnlessConfigSaysCdfadeoff) {
    std::map<std::string, std::string> disc{{"cd/track02.wav", constantWav(4410, 0.5f)}};
    SoundGame fades("cdfadeout 1000\nplay \"*2\"\nwait 100\nplaystop\nwait 100", disc);
    // The CD fade is linear: 500 ms into a 1000 ms fade started at 100 ms the level is half of
    // 16384, unlike the decibel fade of bgm.
    EXPECT_NEAR(fades.recording.rmsMs(kStartMs + 600, kStartMs + 610), 16384 * 0.5, 400) << "halfway: half the CD volume";
    EXPECT_GT(fades.e().platform.nowMs(), static_cast<uint32_t>(kStartMs + 1100));
    // With cdfadeoff in config.txt the same playstop must cut the sound at once.
    disc["config.txt"] = "cdfadeoff\n";
    SoundGame off("cdfadeout 1000\nplay \"*2\"\nwait 100\nplaystop\nwait 100", disc);
    EXPECT_EQ(off.recording.rmsMs(kStartMs + 101, kStartMs + 200), 0);
}

TEST(CdTracks, ChkcdfileLooksInTheCdFolderAndCancelEndsTheGame) {
    SoundGame found("chkcdfile_ex %1,\"disc.dat\"\nchkcdfile_ex %2,\"none.dat\"\nchkcdfile \"disc.dat\",\"CDを入れてください\"\nmov %3,1",
                    {{"cd/disc.dat", "x"}});
    EXPECT_EQ(found.game->num(1), 1);
    EXPECT_EQ(found.game->num(2), 0);
    EXPECT_EQ(found.game->num(3), 1);
    // Without the file, the two answers are retry and then cancel; the dialog therefore shows
    // twice and the game quits before %3 is set.
    SoundGame cancel("chkcdfile \"disc.dat\",\"CDを入れてください\"\nmov %3,1", {}, "answer retry\nanswer cancel\n");
    EXPECT_EQ(cancel.exit, "quit");
    EXPECT_EQ(cancel.game->num(3), 0);
    ASSERT_EQ(cancel.e().messages.size(), 2u);
    EXPECT_EQ(sjisToUtf8(cancel.e().messages[0].caption), "CDチェックエラー");
}

TEST(WaveSound, WaveAndTheVoiceLineAndAClickThatStopsIt) {
    SoundGame g("wave \"w.wav\"\nwait 100\nwavestop\nwait 100\nvhello\nclick\nwait 200",
                {{"w.wav", constantWav(44100, 0.5f)}, {"voice/hello.wav", constantWav(44100, 0.25f)}}, "@900 click\n");
    ASSERT_EQ(g.exit, "end");
    EXPECT_NEAR(g.recording.rmsMs(kStartMs, kStartMs + 100), 16384, 2);
    EXPECT_EQ(g.recording.rmsMs(kStartMs + 101, kStartMs + 200), 0);
    EXPECT_NEAR(g.recording.rmsMs(kStartMs + 210, kStartMs + 380), 8192, 2);
    EXPECT_EQ(g.recording.rmsMs(905, 1000), 0) << "the click ended the voice line";
}

}  // namespace
