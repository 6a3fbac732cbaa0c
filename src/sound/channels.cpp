// The 200 wave channels: dwave and its family, the voice and effect volumes, chvol, and the sounds
// the player's interface makes. Channel 0 is the voice, 1-197 effects, 198 and 199 the loopbgm music.
#include <cstdio>

#include "script/reader.h"
#include "script/values.h"
#include "script/variables.h"
#include "sound/sound.h"

namespace {

// Interface sounds (choices, click waits, buttons) play on the last effect channel, out of the way
// of the low numbers scripts use for their own effects.
constexpr int kInterfaceChannel = 197;

// Valid channels are 0 to kWaveChannels - 1.
bool validChannel(int c) { return c >= 0 && c < kWaveChannels; }

// The voice channel follows the voice attenuation, and every other channel follows the effect
// attenuation.
int levelForChannel(const Engine& e, int c) {
    if (c == kVoiceChannel) return levelOfAttenuation(e.window.voiceAttenuation);
    return levelOfAttenuation(e.window.effectAttenuation);
}

void readChannelAndName(Engine& e, int32_t& c, std::string& name) {
    c = readNumericArgument(e);
    expectComma(e);
    name = readStringArgument(e);
}

// The arguments are consumed even for an invalid channel, which then does nothing. A missing file
// stays quiet only when the sound is played and nodv was given, so dwaveload still reports it.
void loadCommand(Engine& e, bool play, bool loop) {
    int32_t c;
    std::string name;
    readChannelAndName(e, c, name);
    if (!validChannel(c)) return;
    loadChannel(e, c, name, play, loop, e.sound.noVoiceLoadError && play);
}

void cmdDwave(Engine& e) { loadCommand(e, true, false); }
void cmdDwaveloop(Engine& e) { loadCommand(e, true, true); }
void cmdDwaveload(Engine& e) { loadCommand(e, false, false); }

void cmdDwaveplay(Engine& e) { playChannel(e, readNumericArgument(e), false); }
void cmdDwaveplayloop(Engine& e) { playChannel(e, readNumericArgument(e), true); }
void cmdDwavestop(Engine& e) { stopChannel(e, readNumericArgument(e)); }

// Volumes outside 0 to 100 are a fatal script error.
int32_t readVolume(Engine& e) {
    int32_t v = readNumericArgument(e);
    if (v < 0 || v > 100) fatalScriptError(e, "エラー", "ボリュームは０～１００です。");
    return v;
}

// The volume is stored as an attenuation of 100 minus the volume, so voicevol 30 keeps 70.
// defvoicevol uses the same handler.
void cmdVoicevol(Engine& e) {
    e.window.voiceAttenuation = 100 - readVolume(e);
    e.sound.mixer->setLevel(kVoiceChannel, levelOfAttenuation(e.window.voiceAttenuation));
}

void cmdSevol(Engine& e) {
    e.window.effectAttenuation = 100 - readVolume(e);
    int level = levelOfAttenuation(e.window.effectAttenuation);
    // Only channels 1 to kIntroChannel - 1 get the new level; the voice channel and channels from
    // kIntroChannel up keep theirs.
    for (int c = 1; c < kIntroChannel; ++c) e.sound.mixer->setLevel(c, level);
}

// Converts the stored attenuation back to a volume: an attenuation of 70 reads as 30.
void cmdGetvoicevol(Engine& e) {
    int32_t v = readNumberVariable(e, "getvoicevolの第一引数は数字変数です。");
    storeUnclamped(e, v, 100 - e.window.voiceAttenuation);
}

void cmdGetsevol(Engine& e) {
    int32_t v = readNumberVariable(e, "getsevolの第一引数は数字変数です。");
    storeUnclamped(e, v, 100 - e.window.effectAttenuation);
}

// The channel's own volume until it is next played; -1 stops it.
void cmdChvol(Engine& e) {
    // Both arguments are read before the channel is checked. Volumes are clamped to 0 to 100, so
    // 150 acts as 100 and -5 acts as 0, while exactly -1 stops the channel. playChannel resets the
    // level on the next play.
    int32_t c = readNumericArgument(e);
    expectComma(e);
    int32_t v = readNumericArgument(e);
    if (!validChannel(c)) return;
    if (v == -1) {
        stopChannel(e, c);
        return;
    }
    e.sound.mixer->setLevel(c, levelOfAttenuation(100 - std::clamp(v, 0, 100)));
}

// The audio output is open from the start: nothing to create.
void cmdDsound(Engine&) {}
// loadCommand reads this flag so that a missing file played by dwave or dwaveloop is passed over
// quietly.
void cmdNodv(Engine& e) { e.sound.noVoiceLoadError = true; }

// clickvoice: the sounds after a click wait at `@` and at `\`.
void cmdClickvoice(Engine& e) {
    e.sound.clickVoice[0] = readStringArgument(e);
    expectComma(e);
    e.sound.clickVoice[1] = readStringArgument(e);
}

void cmdVoltest(Engine&) {}

}  // namespace

// The channel is stopped before anything else, so an empty name, sound effects switched off, or
// skipping all leave it silent. Skipping does not block loading while waveDemo is set. The name is
// recorded only after a successful decode, and play starts it at once.
bool loadChannel(Engine& e, int c, const std::string& name, bool play, bool loop, bool quietMissing) {
    if (!validChannel(c)) return false;
    stopChannel(e, c);
    if (name.empty()) return false;
    if (!e.window.soundEffectsOn || (skipSuppressesSound(e) && !e.sound.music.waveDemo)) return false;
    auto bytes = readSoundFile(e, name, SoundKind::Channel, quietMissing);
    if (!bytes) return false;
    auto pcm = std::make_shared<Pcm>();
    std::string why;
    if (!decodeWhole(*bytes, *pcm, why)) {
        reportBadSound(e, name, why);
        return false;
    }
    e.sound.mixer->load(c, std::move(pcm));
    e.sound.channelNames[c] = name;
    if (play) playChannel(e, c, loop);
    return true;
}

// Before playing, the level is reset from the current attenuations. Channels kIntroChannel and
// kLoopChannel are the exception and keep whatever level they already have.
void playChannel(Engine& e, int c, bool loop) {
    if (!validChannel(c) || !e.sound.mixer->loaded(c)) return;
    if (c != kIntroChannel && c != kLoopChannel) e.sound.mixer->setLevel(c, levelForChannel(e, c));
    e.sound.mixer->play(c, loop);
}

// Clears the recorded name together with the mixer channel.
void stopChannel(Engine& e, int c) {
    if (!validChannel(c)) return;
    e.sound.mixer->stop(c);
    e.sound.channelNames[c].clear();
}

// Also resets loopPhase to 0, which soundTimerWork reads.
void stopAllChannels(Engine& e) {
    for (int c = 0; c < kWaveChannels; ++c) stopChannel(e, c);
    e.sound.music.loopPhase = 0;
}

bool channelPlaying(const Engine& e, int c) { return e.sound.mixer->playing(c); }

// Empty names are ignored. An interface sound replaces whatever is on kInterfaceChannel.
void playInterfaceSound(Engine& e, const std::string& name) {
    if (!name.empty()) loadChannel(e, kInterfaceChannel, name, true, false);
}

// An index other than 0 or 1, or skip mode, plays nothing.
void playClickVoice(Engine& e, int which) {
    if (which < 0 || which > 1 || e.read.skipMode) return;
    playInterfaceSound(e, e.sound.clickVoice[which]);
}

// Reapplies every stored attenuation: the voice, effect channels 1 to kIntroChannel - 1, and
// music.
void applyVolumes(Engine& e) {
    Mixer& m = *e.sound.mixer;
    m.setLevel(kVoiceChannel, levelOfAttenuation(e.window.voiceAttenuation));
    int effects = levelOfAttenuation(e.window.effectAttenuation);
    for (int c = 1; c < kIntroChannel; ++c) m.setLevel(c, effects);
    setMusicAttenuation(e, e.window.musicAttenuation);
}

void soundTimerWork(Engine& e) {
    Mixer& m = *e.sound.mixer;
    // Finished channels below kIntroChannel - 1 are stopped so their names clear.
    for (int c = 0; c < kIntroChannel - 1; ++c)
        if (m.finished(c)) stopChannel(e, c);
    MusicState& mu = e.sound.music;
    // In loop phase 1, once the mixer reports kIntroChannel handed over, that channel is stopped
    // and the phase moves to 2.
    if (mu.loopPhase == 1 && m.handedOver(kIntroChannel)) {
        stopChannel(e, kIntroChannel);
        mu.loopPhase = 2;
    }
    // When music played with loop phase 0 and its stream has ended, the playing flag drops. If
    // voiceMusic was set, the music attenuation is restored.
    if (mu.playing && mu.loopPhase == 0 && !m.streamPlaying(StreamMusic)) {
        mu.playing = false;
        if (mu.voiceMusic) {
            mu.voiceMusic = false;
            m.setMusicAttenuation(e.window.musicAttenuation);
        }
    }
    // The names and flags of the wave, MIDI and CD streams are cleared once their streams stop.
    if (!mu.waveName.empty() && !m.streamPlaying(StreamWave)) {
        mu.waveName.clear();
        mu.waveStopsOnClick = false;
    }
    if (!mu.midiName.empty() && !m.streamPlaying(StreamMidi)) mu.midiName.clear();
    if (mu.cdPlaying && !m.streamPlaying(StreamCd)) mu.cdPlaying = false;
}

void registerChannelCommands(CommandTable& t) {
    t.add("dwave", cmdDwave);
    t.add("dwaveloop", cmdDwaveloop);
    t.add("dwaveload", cmdDwaveload);
    t.add("dwaveplay", cmdDwaveplay);
    t.add("dwaveplayloop", cmdDwaveplayloop);
    t.add("dwavestop", cmdDwavestop);
    t.add("voicevol", cmdVoicevol);
    // defvoicevol and defsevol share the handlers of voicevol and sevol.
    t.add("defvoicevol", cmdVoicevol);
    t.add("sevol", cmdSevol);
    t.add("defsevol", cmdSevol);
    t.add("getvoicevol", cmdGetvoicevol);
    t.add("getsevol", cmdGetsevol);
    t.add("chvol", cmdChvol);
    t.add("dsound", cmdDsound);
    t.add("nodv", cmdNodv);
    t.add("clickvoice", cmdClickvoice);
    t.add("voltest", cmdVoltest);
}
