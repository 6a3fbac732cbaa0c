// The wave channels heard through --audio-out: where a sound starts, its volume, stopping, the
// formats a channel loads, and broken files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sound/mix/decode.h"
#include "sound/mix/mixer.h"
#include "sound/sound.h"
#include "shell/shell.h"
#include "sound/sound_fixtures.h"

namespace {

constexpr int kStartMs = 505;  // *start begins after the start-up pause

// The mix to 16 bits: each value in turn at every place of a run of 8 and in the tail after it.
TEST(MixedSamples, AreClampedRoundedToEvenAndNaNIsSilence) {
    // Ties round to even (0.5 to 0, 1.5 to 2, 2.5 to 2), values past the 16-bit range and the
    // infinities clamp to 32767 or -32768, and NaN becomes 0.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        float in;
        int16_t out;
    } table[] = {{0.0f, 0},          {0.5f, 0},           {1.5f, 2},          {2.5f, 2},         {-0.5f, 0},
                 {-1.5f, -2},        {0.49f, 0},          {-2.51f, -3},       {32766.6f, 32767}, {32767.5f, 32767},
                 {40000.0f, 32767},  {-32768.4f, -32768}, {-1e9f, -32768},    {inf, 32767},      {-inf, -32768},
                 {nan, 0},           {1234.25f, 1234},    {-1234.75f, -1235}, {-0.0f, 0}};
    // A count of 8 fills exactly one run and 11 leaves a tail of 3, so every position of both is
    // tried; the neighbours of 7.0 must stay 7, so no value leaks into an adjacent sample.
    for (const auto& t : table)
        for (int count : {8, 11})
            for (int at = 0; at < count; ++at) {
                std::vector<float> in(static_cast<size_t>(count), 7.0f);
                in[static_cast<size_t>(at)] = t.in;
                // Prefilled with -1, so any sample left unwritten fails the check.
                std::vector<int16_t> out(static_cast<size_t>(count), -1);
                mixedToSamples(in.data(), out.data(), count);
                for (int i = 0; i < count; ++i)
                    ASSERT_EQ(out[static_cast<size_t>(i)], i == at ? t.out : 7) << t.in << " at " << at << " of " << count;
            }
}

// The sound starts after the 1000 ms wait plus the 505 ms pause: 1505 * 441 / 10 = 66370 in
// integer arithmetic; a level of 0.5 records as 16384, the last of its 4410 frames is start +
// 4409, and the run of 2505 ms totals 110470 frames.
TEST(WaveChannels, ASoundStartedAtTimeTBeginsAtFrameTTimes44_1) {
    SoundGame g("wait 1000\ndwave 1,\"se.wav\"\nwait 1000", {{"se.wav", constantWav(4410, 0.5f)}});
    ASSERT_EQ(g.exit, "end");
    const size_t start = 1505 * 441 / 10;
    EXPECT_EQ(g.recording.firstSound(), start);
    EXPECT_NEAR(g.recording.left[start], 16384, 2);
    EXPECT_NEAR(g.recording.left[start + 4409], 16384, 2);
    EXPECT_EQ(g.recording.left[start + 4410], 0) << "a one-shot sound ends after its last frame";
    EXPECT_EQ(g.recording.frames(), static_cast<size_t>(2505 * 441 / 10));
}

// A 1000-frame loop lasts about 23 ms, so an RMS above 8000 (the 0.25 level) across 300 ms shows
// it repeating; after dwavestop the window is silent and channel 3 is no longer loaded.
TEST(WaveChannels, DwavestopSilencesAndReleasesTheChannel) {
    SoundGame g("dwaveloop 3,\"se.wav\"\nwait 300\ndwavestop 3\nwait 300", {{"se.wav", constantWav(1000, 0.25f)}});
    ASSERT_EQ(g.exit, "end");
    EXPECT_GT(g.recording.rmsMs(kStartMs, kStartMs + 300), 8000) << "the loop plays on past its 1000 frames";
    EXPECT_EQ(g.recording.rmsMs(kStartMs + 301, kStartMs + 600), 0);
    EXPECT_FALSE(g.e().sound.mixer->loaded(3));
}

// Each volume point below 100 is 25 hundredths of a decibel: sevol 60 is -1000, about 0.316 of
// full, and voicevol 20 is -2000, 0.1; sevol does not touch channel 0, and chvol -1 silences the
// channel.
TEST(WaveChannels, EffectAndVoiceVolumesAreLevelsInHundredthsOfADecibel) {
    struct Case {
        const char* script;
        double gain;
    } cases[] = {
        {"sevol 100\ndwave 1,\"se.wav\"", 1.0},
        {"sevol 60\ndwave 1,\"se.wav\"", std::pow(10.0, -1000 / 2000.0)},  // attenuation 40: -10 dB
        {"sevol 0\ndwave 1,\"se.wav\"", 0.0},
        {"voicevol 20\ndwave 0,\"se.wav\"", std::pow(10.0, -2000 / 2000.0)},
        {"sevol 0\ndwave 0,\"se.wav\"", 1.0},  // the voice channel keeps the voice volume
        {"dwave 1,\"se.wav\"\nchvol 1,60", std::pow(10.0, -1000 / 2000.0)},
        {"dwave 1,\"se.wav\"\nchvol 1,-1", 0.0},
    };
    for (const Case& c : cases) {
        SoundGame g(std::string(c.script) + "\nwait 100", {{"se.wav", constantWav(44100, 0.5f)}});
        ASSERT_EQ(g.exit, "end") << c.script;
        // The window from 10 to 90 ms keeps away from the sound's start and the end of the run.
        EXPECT_NEAR(g.recording.rmsMs(kStartMs + 10, kStartMs + 90), 16384 * c.gain, 3) << c.script;
    }
}

// Both volumes read back as set; 101 is out of range and fatal, and getsevol with a number instead
// of a numeric variable is fatal too.
TEST(WaveChannels, VolumeCommandsKeepTheirRangeAndReadBack) {
    SoundGame g("voicevol 30\nsevol 70\ngetvoicevol %1\ngetsevol %2", {});
    EXPECT_EQ(g.game->num(1), 30);
    EXPECT_EQ(g.game->num(2), 70);
    SoundGame bad("sevol 101", {});
    EXPECT_EQ(bad.exit, "fatal");
    EXPECT_EQ(bad.game->fatalCaption(), "エラー");
    EXPECT_NE(bad.game->fatalText().find("ボリュームは０～１００です。"), std::string::npos);
    SoundGame notVariable("getsevol 3", {});
    EXPECT_NE(notVariable.game->fatalText().find("getsevolの第一引数は数字変数です。"), std::string::npos);
}

// A sine of amplitude 0.5 has an RMS of 16384 / √2, about 11585, whether it comes from Ogg or from
// a 22050 Hz mono WAV that must be resampled and widened.
TEST(WaveChannels, OggAndResampledWavLoadWithDwaveAndDwaveload) {
    for (const char* script : {"dwave 2,\"a.ogg\"", "dwaveload 2,\"a.ogg\"\ndwaveplay 2", "dwave 2,\"mono22k.wav\""}) {
        SoundGame g(std::string(script) + "\nwait 200",
                    {{"a.ogg", toneOgg(44100)},
                     {"mono22k.wav", makeSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 22050,
                                               [](int i) { return 0.5f * std::sin(2 * M_PI * 440.0 * i / 22050); })}});
        ASSERT_EQ(g.exit, "end") << script;
        EXPECT_NEAR(g.recording.rmsMs(kStartMs + 20, kStartMs + 180), 16384 / std::sqrt(2.0), 300) << script;
    }
}

// These encodings are lossy, so the tolerance is twice that of the test above; the format is
// printed in hex on failure.
TEST(WaveChannels, CompressedWavEncodingsPlay) {
    for (int format : {SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, SF_FORMAT_WAV | SF_FORMAT_ULAW}) {
        std::string wav = makeSound(format, 44100, 1, 44100, [](int i) { return 0.5f * std::sin(2 * M_PI * 440.0 * i / 44100); });
        SoundGame g("dwave 1,\"c.wav\"\nwait 200", {{"c.wav", wav}});
        EXPECT_NEAR(g.recording.rmsMs(kStartMs + 20, kStartMs + 180), 16384 / std::sqrt(2.0), 600) << std::hex << format;
    }
}

TEST(WaveChannels, BrokenFilesPlayNothingAndTheGameGoesOn) {
    std::string wav = constantWav(44100, 0.5f);
    std::string truncated = wav.substr(0, 30);
    std::string huge = wav;
    // The data chunk claims 4 GB.
    size_t data = huge.find("data");
    // Overwrites the little-endian size field right after the "data" tag with 0xFFFFFFFF.
    for (int i = 0; i < 4; ++i) huge[data + 4 + i] = '\xff';
    std::string ogg = toneOgg(44100);
    // Keeps the first 60 bytes and replaces everything after them with 'x'.
    std::string corruptOgg = ogg.substr(0, 60) + std::string(ogg.size() - 60, 'x');
    for (const auto& [name, bytes] : std::map<std::string, std::string>{
             {"truncated.wav", truncated}, {"huge.wav", huge}, {"corrupt.ogg", corruptOgg}, {"empty.wav", ""},
             {"text.wav", "this is no sound at all"}}) {
        // mov %1,7 runs only if the script continues past the broken dwave.
        SoundGame g("dwave 1,\"" + name + "\"\nwait 100\nmov %1,7", {{name, bytes}});
        EXPECT_EQ(g.exit, "end") << name;
        EXPECT_EQ(g.game->num(1), 7) << name;
        // For huge.wav only that the game continues is checked, not that it is silent.
        if (name != "huge.wav") EXPECT_EQ(g.recording.rmsMs(0, 700), 0) << name;
    }
}

TEST(WaveChannels, AMissingFileIsTheLoadErrorUnlessSilenced) {
    SoundGame missing("dwave 1,\"none.wav\"", {});
    EXPECT_EQ(missing.exit, "fatal");
    EXPECT_EQ(missing.game->fatalCaption(), "ロードエラー");
    EXPECT_NE(missing.game->fatalText().find("ファイルnone.wavを開けません。"), std::string::npos);
    // noloaderror, or nodv for both dwave and the dv shorthand, turns the missing file into no
    // error.
    for (const char* quiet : {"noloaderror\ndwave 1,\"none.wav\"", "nodv\ndwave 1,\"none.wav\"", "nodv\ndvnone"}) {
        SoundGame g(quiet, {});
        EXPECT_EQ(g.exit, "end") << quiet;
    }
    SoundGame packed("dwave 1,\"se.mp3\"", {{"se.mp3", "ID3"}});
    EXPECT_EQ(packed.game->fatalCaption(), "ロードエラー") << "no sound-press plug-in expands it";
}

// dvhello plays voice/hello.wav on channel 0; the dump names it with a backslash, which JSON
// escapes and the C++ literal escapes again.
TEST(WaveChannels, TheVoiceShorthandPlaysOnTheVoiceChannelAndTheDumpListsIt) {
    SoundGame g("dvhello\nwait 50\ndwaveloop 5,\"se.wav\"", {{"voice/hello.wav", constantWav(44100, 0.5f)},
                                                           {"se.wav", constantWav(441, 0.5f)}});
    ASSERT_EQ(g.exit, "end");
    EXPECT_TRUE(g.e().sound.mixer->playing(0));
    std::string dump = dumpState(g.e());
    EXPECT_NE(dump.find("\"0\": \"voice\\\\hello.wav\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"5\": \"se.wav\""), std::string::npos) << dump;
}

// 441 frames last 10 ms, so by 200 ms the timer has released one-shot channel 4.
TEST(WaveChannels, FinishedOneShotChannelsAreReleasedByTheTimer) {
    SoundGame g("dwave 4,\"se.wav\"\ndwaveloop 6,\"se.wav\"\nwait 200", {{"se.wav", constantWav(441, 0.5f)}});
    EXPECT_FALSE(g.e().sound.mixer->loaded(4));
    EXPECT_TRUE(g.e().sound.mixer->loaded(6)) << "a looping channel stays";
}

}  // namespace

namespace {

TEST(InterfaceSounds, SpriteStringsAndTheClickVoicePlayOnChannels) {
    SoundGame g("spstr \"S2,(se.wav)\"\nwait 100\nspstr \"S2,()\"\nwait 100\nclickvoice \"c.wav\",\"p.wav\"\nあ@\nwait 300",
                {{"se.wav", constantWav(44100, 0.5f)}, {"c.wav", constantWav(44100, 0.25f)}}, "click\n");
    ASSERT_EQ(g.exit, "end");
    EXPECT_NEAR(g.recording.rmsMs(kStartMs, kStartMs + 100), 16384, 2);
    EXPECT_EQ(g.recording.rmsMs(kStartMs + 101, kStartMs + 200), 0) << "S2,() stops the channel";
    const double end = g.e().platform.nowMs();
    EXPECT_NEAR(g.recording.rmsMs(end - 290, end), 8192, 2) << "the click at @ plays the first click voice";
}

}  // namespace

// A fatal error silences everything before its box is shown: no music or channel plays under it.
TEST(WaveChannels, AFatalErrorStopsEverySound) {
    // The run without the error shows that both sounds are still playing at the end, so their
    // stopping is due only to the fatal error.
    for (bool fails : {false, true}) {
        SoundGame g(std::string("dwaveloop 3,\"hum.wav\"\nbgm \"music.wav\"\nwait 100") + (fails ? "\ngoto *nowhere" : ""),
                    {{"hum.wav", constantWav(4410, 0.25f)}, {"music.wav", constantWav(44100, 0.25f)}});
        EXPECT_EQ(g.exit, fails ? "fatal" : "end");
        EXPECT_EQ(g.e().sound.music.playing, !fails) << fails;
        EXPECT_EQ(g.e().sound.channelNames[3], fails ? "" : "hum.wav") << fails;
    }
}
