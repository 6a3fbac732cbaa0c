// The sound's row of the module table: its commands and the voice shorthands, the mixer handed to
// the audio output, the fade times reset at each start of the definition section, everything
// stopped at a game reset and however the run ends, the 30 ms timer work, the dump's keys and the
// music's rows of a save file.
#include <nlohmann/json.hpp>

#include "core/sjis.h"
#include "sound/sound.h"

namespace {

// The menu and the volume dialog changed a setting.
void settingsChanged(Engine& e) {
    applyVolumes(e);
    MusicState& mu = e.sound.music;
    if (e.window.cdOn && mu.cdTrack > 0 && !mu.cdPlaying) playRecordedCdTrack(e);
    if (!e.window.cdOn && mu.cdPlaying) stopCd(e, false);
}

void open(Engine& e) {
    CommandTable& t = e.commands;
    registerChannelCommands(t);
    registerMusicCommands(t);
    registerMidiCdCommands(t);
    registerWaveSoundCommands(t);
    registerMovieCommands(t);
    t.voiceLine = runVoiceLine;
    e.sound.settingsChanged = settingsChanged;
    e.sound.stopAll = [](Engine& en) {
        stopMovie(en);
        stopAllSound(en, true);
    };
    e.platform.startAudio(e.sound.mixer.get());
}

void define(Engine& e) {
    MusicState& mu = e.sound.music;
    mu.fadeOutMs = 0;
    mu.fadeInMs = 0;
    mu.cdFadeOutMs = 1000;
    mu.soundPressPlugins.clear();
}

void reset(Engine& e) {
    stopMovie(e);
    stopAllSound(e, true);
}

void tick(Engine& e) {
    soundTimerWork(e);
    movieTimerWork(e);
}

void dump(const Engine& e, nlohmann::json& d) {
    const MusicState& mu = e.sound.music;
    const Mixer& m = *e.sound.mixer;
    nlohmann::json channels = nlohmann::json::object();
    for (int c = 0; c < kWaveChannels; ++c)
        if (m.playing(c)) channels[std::to_string(c)] = sjisToUtf8(e.sound.channelNames[c]);
    bool loopBgm = mu.loopPhase != 0;
    d["sound"] = {{"bgm", sjisToUtf8(loopBgm && mu.musicName.empty() ? mu.loopName : mu.musicName)},
                  {"bgm_playing", (mu.playing && m.streamPlaying(StreamMusic)) || loopBgm},
                  {"bgm_volume", 100 - e.window.musicAttenuation},
                  {"midi", sjisToUtf8(m.streamPlaying(StreamMidi) ? mu.midiName : "")},
                  {"cd_track", mu.cdTrack},
                  {"wave", sjisToUtf8(m.streamPlaying(StreamWave) ? mu.waveName : "")},
                  {"channels", channels},
                  {"voice_volume", 100 - e.window.voiceAttenuation},
                  {"se_volume", 100 - e.window.effectAttenuation}};
    d["movie"] = sjisToUtf8(e.sound.movie.name);
}

// However the run ended, the output stops pulling the mixer: every sound falls silent at once, and
// the state stays as it was for the final dump.
void shutdown(Engine& e) {
    MusicState& mu = e.sound.music;
    mu.fadeOutMs = mu.fadeInMs = mu.cdFadeOutMs = 0;
    // A movie's decoder and its temporary copy do not outlive the run.
    stopMovie(e);
    e.platform.startAudio(nullptr);
}

}  // namespace

void stopAllSound(Engine& e, bool loopsToo) {
    MusicState& mu = e.sound.music;
    stopLoopBgm(e, false);
    mu.cdTrack = -1;
    mu.cdLoop = false;
    stopCd(e, true);
    stopMidi(e);
    if (loopsToo) {
        stopWaveSound(e);
        stopAllChannels(e);
    }
    stopMusic(e, false);
}

extern const Module soundModule = {"sound", open, define, reset, tick, nullptr, dump, serializeSoundRow, shutdown};
