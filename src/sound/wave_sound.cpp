// The single wave sound of `wave` and `waveloop`, beside the numbered channels, and the voice
// shorthands of the script: `v…` plays voice\….wav as that sound, `dv…` on the voice channel, `mv…`
// voice\….mp3 as music at the voice volume.
#include "script/reader.h"
#include "sound/sound.h"

namespace {

void cmdWave(Engine& e) { playWaveSound(e, readStringArgument(e), false); }
void cmdWaveloop(Engine& e) { playWaveSound(e, readStringArgument(e), true); }
void cmdWavestop(Engine& e) { stopWaveSound(e); }
void cmdModeWaveDemo(Engine& e) { e.sound.music.waveDemo = true; }

// Plays the sound at `attenuation`; false when nothing plays.
bool startWaveSound(Engine& e, const std::string& name, bool loop, int32_t attenuation) {
    MusicState& mu = e.sound.music;
    stopWaveSound(e);
    if (name.empty()) return false;
    if (!e.window.soundEffectsOn || (skipSuppressesSound(e) && !mu.waveDemo)) return false;
    auto bytes = readSoundFile(e, name, SoundKind::Wave);
    if (!bytes) return false;
    std::string why;
    std::unique_ptr<AudioStream> s = openSoundStream(bytes, loop, 0, why);
    if (!s) {
        reportBadSound(e, name, why);
        return false;
    }
    e.sound.mixer->setStreamLevel(StreamWave, levelOfAttenuation(attenuation));
    e.sound.mixer->setStream(StreamWave, std::move(s));
    mu.waveName = name;
    mu.waveLoop = loop;
    return true;
}

}  // namespace

// The wave sound plays at the effect volume (a `v` voice line at the voice volume), so the volume
// dialog's sliders reach it too.
void playWaveSound(Engine& e, const std::string& name, bool loop) {
    startWaveSound(e, name, loop, e.window.effectAttenuation);
}

void stopWaveSound(Engine& e) {
    e.sound.mixer->setStream(StreamWave, nullptr);
    e.sound.music.waveName.clear();
    e.sound.music.waveLoop = false;
    e.sound.music.waveStopsOnClick = false;
}

bool runVoiceLine(Engine& e, const std::string& name) {
    auto file = [&](size_t skip, const char* ext) { return "voice\\" + name.substr(skip) + ext; };
    if (name.size() > 1 && (name[0] == 'v' || name[0] == 'V')) {
        if (startWaveSound(e, file(1, ".wav"), false, e.window.voiceAttenuation)) e.sound.music.waveStopsOnClick = true;
        return true;
    }
    std::string two = name.substr(0, 2);
    if (name.size() > 2 && (two == "dv" || two == "DV")) {
        loadChannel(e, kVoiceChannel, file(2, ".wav"), true, false, e.sound.noVoiceLoadError);
        return true;
    }
    if (name.size() > 2 && (two == "mv" || two == "MV")) {
        playVoiceMusic(e, file(2, ".mp3"));
        return true;
    }
    return false;
}

void registerWaveSoundCommands(CommandTable& t) {
    t.add("wave", cmdWave);
    t.add("waveloop", cmdWaveloop);
    t.add("wavestop", cmdWavestop);
    t.add("mode_wave_demo", cmdModeWaveDemo);
}
