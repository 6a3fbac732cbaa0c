// Music: the bgm family streamed from Ogg, MP3, WAV or FLAC files with their fades, loopbgm's intro
// and loop on channels 198 and 199, the music volume and its down mode, and the `mv` voice lines.
#include <cstdlib>

#include "script/reader.h"
#include "script/values.h"
#include "script/variables.h"
#include "sound/sound.h"
#include "window/window.h"

namespace {

// Saved with the music state: resumeMusic restarts a loopbgm pair only under PlayLoopBgm, and
// restarts any other recorded music looping unless the mode is PlayOnce.
enum PlayMode : int32_t { PlayNone = 0, PlayLooping = 1, PlayOnce = 2, PlayLoopBgm = 3 };

// Steps the music volume from one attenuation to another over about `ms`, pumping the window's
// messages between steps: the script waits, the window stays alive and the sound plays on. A step
// that finds no time left doubles both its size and its delay, so a slow machine fades in time.
void fadeMusic(Engine& e, int from, int to, int32_t ms) {
    // While skipping silences sound, the fade takes an eighth of its time, e.g. 800 ms becomes 100
    // ms.
    if (skipSuppressesSound(e)) ms /= 8;
    const int span = std::abs(to - from);
    // Each level gets an equal share of the time: a fade from 100 to 40 over 1200 ms spans 60
    // levels at 20 ms each. With no time given, every level waits 10 ms.
    int32_t delay = (span == 0 || ms <= 0) ? 10 : std::max<int32_t>(ms / span, 1);
    int step = 1;
    const int dir = to > from ? 1 : -1;
    Mixer& m = *e.sound.mixer;
    e.sound.music.fadeRunning = true;
    m.setFadeRunning(true);
    // The loop stops short of `to` and may pass it once the step has doubled; the line after the
    // loop sets `to` exactly.
    for (int level = from; dir > 0 ? level < to : level > to; level += dir * step) {
        uint32_t start = e.platform.nowMs();
        m.setMusicAttenuation(level);
        // Drains every pending window message before timing the rest of the step.
        while (pumpOnce(e) && !e.exec.closing) {
        }
        if (e.exec.closing) break;
        int32_t left = delay - static_cast<int32_t>(e.platform.nowMs() - start);
        // An overrun step doubles both the level step and the delay, so the rate stays the same: 1
        // level per 20 ms becomes 2 levels per 40 ms.
        if (left <= 0) {
            step *= 2;
            delay *= 2;
            // Sleeps at least 1 ms, so the fade always yields the processor.
            left = 1;
        }
        e.platform.sleepMs(static_cast<uint32_t>(left));
    }
    // Reached on a normal end and after a break on closing, so the mixer always ends at the
    // target.
    m.setMusicAttenuation(to);
    m.setFadeRunning(false);
    e.sound.music.fadeRunning = false;
}

// The "(x)name" form: play `name`, looping back to x seconds at its end.
std::string splitLoopStart(const std::string& given, bool& flag, std::string& text, double& seconds) {
    // Cleared first, so a plain name reports no loop start and 0 seconds.
    flag = false;
    text.clear();
    seconds = 0;
    // "(12.5)theme.ogg" gives flag true, text "12.5", 12.5 seconds and "theme.ogg". A name shorter
    // than two characters, or one with no ')', comes back whole with no flag. Text that is not a
    // number gives 0 seconds.
    if (given.size() < 2 || given[0] != '(') return given;
    size_t close = given.find(')');
    if (close == std::string::npos) return given;
    flag = true;
    text = given.substr(1, close - 1);
    seconds = std::strtod(text.c_str(), nullptr);
    return given.substr(close + 1);
}

void startMusic(Engine& e, const std::string& given, bool loop, bool saveWithGame, int32_t attenuation) {
    MusicState& mu = e.sound.music;
    // The old music fades out and stops even when the new name is empty; an empty name only stops.
    stopMusic(e, true);
    if (given.empty()) return;
    bool flag;
    std::string text;
    double seconds;
    std::string file = splitLoopStart(given, flag, text, seconds);
    // The full given form, loop prefix included, is recorded, so a resume replays the same loop
    // point.
    mu.musicName = given;
    mu.loopStartFlag = flag;
    mu.loopStartText = text;
    mu.saveWithGame = saveWithGame;
    mu.looping = loop;
    mu.playMode = loop ? PlayLooping : PlayOnce;
    // On a missing or bad file the names and mode stay recorded while `playing` stays false, as
    // stopMusic left it.
    auto bytes = readSoundFile(e, file, SoundKind::Music);
    if (!bytes) return;
    std::string why;
    std::unique_ptr<AudioStream> s = openSoundStream(bytes, loop, seconds, why);
    if (!s) {
        reportBadSound(e, file, why);
        return;
    }
    Mixer& m = *e.sound.mixer;
    const bool fadeIn = mu.fadeInMs > 0;
    // With a fade-in the stream starts silent (attenuation 100) and fades to its level only after
    // it is in the mixer.
    m.setMusicAttenuation(fadeIn ? 100 : attenuation);
    m.setStream(StreamMusic, std::move(s));
    mu.playing = true;
    if (fadeIn) fadeMusic(e, 100, attenuation, mu.fadeInMs);
}

// Loads a loopbgm part into its channel; false (after the message) when it holds no sound.
bool loadMusicChannel(Engine& e, int c, const std::string& name) {
    auto bytes = readSoundFile(e, name, SoundKind::Channel);
    if (!bytes) return false;
    // Channels hold the whole decoded sound, not a stream.
    auto pcm = std::make_shared<Pcm>();
    std::string why;
    if (!decodeWhole(*bytes, *pcm, why)) {
        reportBadSound(e, name, why);
        return false;
    }
    e.sound.mixer->load(c, std::move(pcm));
    // The name is recorded only after a successful load; dump reports it while the channel plays.
    e.sound.channelNames[c] = name;
    return true;
}

void playLoopBgm(Engine& e, const std::string& intro, const std::string& loop) {
    MusicState& mu = e.sound.music;
    // An empty intro stops the pair with its fade-out and starts nothing.
    if (intro.empty()) {
        stopLoopBgm(e, true);
        return;
    }
    stopLoopBgm(e, false);
    // A failed load stops both channels again, so an intro that did load does not linger.
    if (!loadMusicChannel(e, kIntroChannel, intro) || !loadMusicChannel(e, kLoopChannel, loop)) {
        stopLoopBgm(e, false);
        return;
    }
    Mixer& m = *e.sound.mixer;
    m.setMusicAttenuation(e.window.musicAttenuation);
    m.handOver(kIntroChannel, kLoopChannel);
    m.play(kIntroChannel, false);
    mu.introName = intro;
    mu.loopName = loop;
    // A nonzero phase makes dump report loopName as the bgm and count it as playing.
    mu.loopPhase = 1;
    // A loopbgm pair is always saved with the game.
    mu.saveWithGame = true;
    mu.playMode = PlayLoopBgm;
}

std::string readName(Engine& e) { return readStringArgument(e); }

// bgm loops and is saved; bgmonce plays once and is not saved; bgmsave plays once but is saved.
void cmdBgm(Engine& e) { playMusic(e, readName(e), true, true); }
void cmdBgmonce(Engine& e) { playMusic(e, readName(e), false, false); }
void cmdBgmsave(Engine& e) { playMusic(e, readName(e), false, true); }
void cmdBgmstop(Engine& e) { stopMusic(e, true); }

void cmdLoopbgm(Engine& e) {
    std::string intro = readStringArgument(e);
    expectComma(e);
    std::string loop = readStringArgument(e);
    playLoopBgm(e, intro, loop);
}
void cmdLoopbgmstop(Engine& e) { stopLoopBgm(e, true); }

// Fade times in milliseconds; each start of the definition section resets them to 0, 0 and 1000.
void cmdBgmfadeout(Engine& e) { e.sound.music.fadeOutMs = readNumericArgument(e); }
void cmdBgmfadein(Engine& e) { e.sound.music.fadeInMs = readNumericArgument(e); }
void cmdCdfadeout(Engine& e) { e.sound.music.cdFadeOutMs = readNumericArgument(e); }

void cmdBgmdownmode(Engine& e) {
    e.sound.music.downMode = readNumericArgument(e) != 0;
    // Applied to the mixer at once, with the current attenuation.
    e.sound.mixer->setDownMode(e.sound.music.downMode, e.window.musicAttenuation);
}

void cmdBgmvol(Engine& e) {
    int32_t v = readNumericArgument(e);
    // Stored as attenuation: bgmvol 70 gives 30.
    if (v < 0 || v > 100) fatalScriptError(e, "エラー", "ボリュームは０～１００です。");
    setMusicAttenuation(e, 100 - v);
}

void cmdGetbgmvol(Engine& e) {
    int32_t v = readNumberVariable(e, "getbgmvolの第一引数は数字変数です。");
    storeUnclamped(e, v, 100 - e.window.musicAttenuation);
}

void cmdDelbgmvol(Engine& e) { e.window.musicSliderDeleted = true; }

void cmdSoundpressplgin(Engine& e) {
    std::string entry = readStringArgument(e);
    // At most 50 entries; the 51st is fatal. The definition section clears the list.
    if (e.sound.music.soundPressPlugins.size() >= 50) fatalScriptError(e, "エラー", "Sound press plug-in設定が多すぎます。");
    e.sound.music.soundPressPlugins.push_back(entry);
}

}  // namespace

void playMusic(Engine& e, const std::string& name, bool loop, bool saveWithGame) {
    // Cleared, so volume changes reach this music again (see setMusicAttenuation).
    e.sound.music.voiceMusic = false;
    startMusic(e, name, loop, saveWithGame, e.window.musicAttenuation);
}

void playVoiceMusic(Engine& e, const std::string& name) {
    startMusic(e, name, false, false, e.window.voiceAttenuation);
    // True only when the stream opened; it then plays at the voice volume, unaffected by music
    // volume changes.
    e.sound.music.voiceMusic = e.sound.music.playing;
}

void stopMusic(Engine& e, bool withFade) {
    MusicState& mu = e.sound.music;
    Mixer& m = *e.sound.mixer;
    // Fades only when a fade-out time is set, the stream is playing and the run is not closing.
    if (withFade && mu.fadeOutMs > 0 && m.streamPlaying(StreamMusic) && !e.exec.closing)
        fadeMusic(e, m.musicAttenuation(), 100, mu.fadeOutMs);
    m.setStream(StreamMusic, nullptr);
    mu.playing = false;
    mu.looping = false;
    mu.musicName.clear();
    mu.voiceMusic = false;
    // The next music starts at the volume the script set, whatever the fade left.
    m.setMusicAttenuation(e.window.musicAttenuation);
}

void stopLoopBgm(Engine& e, bool withFade) {
    MusicState& mu = e.sound.music;
    Mixer& m = *e.sound.mixer;
    // Fades only when either channel is still sounding.
    bool sounding = m.playing(kIntroChannel) || m.playing(kLoopChannel);
    if (withFade && mu.fadeOutMs > 0 && sounding && !e.exec.closing)
        fadeMusic(e, m.musicAttenuation(), 100, mu.fadeOutMs);
    stopChannel(e, kIntroChannel);
    stopChannel(e, kLoopChannel);
    mu.loopPhase = 0;
    mu.introName.clear();
    mu.loopName.clear();
    // Only a loopbgm mode is cleared, so the mode of a bgm playing alongside survives.
    if (mu.playMode == PlayLoopBgm) mu.playMode = PlayNone;
    m.setMusicAttenuation(e.window.musicAttenuation);
}

void setMusicAttenuation(Engine& e, int32_t a) {
    e.window.musicAttenuation = a;
    // Voice music keeps the voice volume it started with.
    if (!e.sound.music.voiceMusic) e.sound.mixer->setMusicAttenuation(a);
    // A movie's sound plays at the music volume, also when it changes while the movie plays.
    e.sound.mixer->setStreamLevel(StreamMovie, levelOfAttenuation(a));
    e.sound.mixer->setDownMode(e.sound.music.downMode, a);
}

void resumeMusic(Engine& e) {
    MusicState& mu = e.sound.music;
    // What the file says played; the state itself goes back to silence, which is what plays now.
    const MusicState saved = mu;
    mu.musicName.clear();
    mu.playing = mu.looping = mu.voiceMusic = false;
    mu.loopStartFlag = false;
    mu.loopStartText.clear();
    mu.introName.clear();
    mu.loopName.clear();
    mu.loopPhase = 0;
    mu.playMode = PlayNone;
    mu.midiName.clear();
    mu.midiLoop = false;
    mu.cdTrack = -1;
    mu.cdLoop = false;
    mu.saveWithGame = saved.saveWithGame;
    // Only music saved with the game returns: the loopbgm pair when its intro was recorded, else
    // the bgm, looping unless it was PlayOnce.
    if (saved.saveWithGame) {
        if (saved.playMode == PlayLoopBgm && !saved.introName.empty())
            playLoopBgm(e, saved.introName, saved.loopName);
        else if (!saved.musicName.empty())
            playMusic(e, saved.musicName, saved.playMode != PlayOnce, true);
    }
    // MIDI and CD come back only when they were looping; one-shot ones stay silent.
    if (saved.midiLoop && !saved.midiName.empty()) playMidiFile(e, saved.midiName, true);
    if (saved.cdLoop && saved.cdTrack > 0) playCdTrack(e, saved.cdTrack, true);
}

void registerMusicCommands(CommandTable& t) {
    // Each command shares its handler with its mp3 alias; bgmvol also answers to the defbgmvol and
    // defmp3vol names.
    for (const char* n : {"bgm", "mp3loop"}) t.add(n, cmdBgm);
    for (const char* n : {"bgmonce", "mp3"}) t.add(n, cmdBgmonce);
    for (const char* n : {"bgmsave", "mp3save"}) t.add(n, cmdBgmsave);
    for (const char* n : {"bgmstop", "mp3stop"}) t.add(n, cmdBgmstop);
    t.add("loopbgm", cmdLoopbgm);
    t.add("loopbgmstop", cmdLoopbgmstop);
    for (const char* n : {"bgmfadeout", "mp3fadeout"}) t.add(n, cmdBgmfadeout);
    for (const char* n : {"bgmfadein", "mp3fadein"}) t.add(n, cmdBgmfadein);
    t.add("cdfadeout", cmdCdfadeout);
    t.add("bgmdownmode", cmdBgmdownmode);
    for (const char* n : {"bgmvol", "mp3vol", "defbgmvol", "defmp3vol"}) t.add(n, cmdBgmvol);
    for (const char* n : {"getbgmvol", "getmp3vol"}) t.add(n, cmdGetbgmvol);
    t.add("delbgmvol", cmdDelbgmvol);
    t.add("soundpressplgin", cmdSoundpressplgin);
}
