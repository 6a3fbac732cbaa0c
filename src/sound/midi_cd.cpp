// MIDI sequences (play with a file name) and CD audio tracks (play with `*N`). A game's CD audio is
// the files cd/trackNN.{ogg,mp3,wav,flac} of its folder, NN from 02: track 01 is the data track, so a
// game without such files has a data-only disc. chkcdfile looks for its file in the game's cd/
// folder and on mounted optical media.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/sjis.h"
#include "script/reader.h"
#include "script/values.h"
#include "script/variables.h"
#include "sound/mix/midi.h"
#include "sound/sound.h"
#include "window/window.h"

namespace {

constexpr int32_t kFullCdVolume = 65535;  // the CD volume's scale
const char* const trackExtensions[] = {"ogg", "mp3", "wav", "flac"};

std::string trackFile(Engine& e, int n) {
    char base[32];
    for (const char* ext : trackExtensions) {
        std::snprintf(base, sizeof base, "cd/track%02d.%s", n, ext);
        if (e.files.exists(base)) return base;
    }
    return "";
}

// Tracks on the disc: the data track and the audio tracks that follow it without a gap.
int trackCount(Engine& e) {
    int n = 1;
    while (n < 99 && !trackFile(e, n + 1).empty()) ++n;
    return n;
}

void applyCdVolume(Engine& e, int32_t volume) {
    float g = static_cast<float>(std::clamp(volume, 0, kFullCdVolume)) / kFullCdVolume;
    e.sound.mixer->setStreamGain(StreamCd, g);
}

// `play` / `playonce`: a file name, or `*` and a track number.
void playCommand(Engine& e, bool loop) {
    skipBlanks(e);
    if (peek(e) == '*') {
        ++e.src.scriptPos;
        playCdTrack(e, readNumericArgument(e), loop);
        return;
    }
    std::string name = readStringArgument(e);
    if (!name.empty() && name[0] == '*') {
        playCdTrack(e, std::atoi(name.c_str() + 1), loop);
        return;
    }
    playMidiFile(e, name, loop);
}

void cmdPlay(Engine& e) { playCommand(e, true); }
void cmdPlayonce(Engine& e) { playCommand(e, false); }

void cmdPlaystop(Engine& e) {
    stopCd(e, true);
    stopMidi(e);
}

void cmdStop(Engine& e) {
    stopCd(e, true);
    stopMidi(e);
    stopWaveSound(e);
    stopMusic(e, true);
}

void cmdGetcdvol(Engine& e) {
    int32_t v = readNumberVariable(e, "getcdvolの第一引数は数字変数です。");
    storeUnclamped(e, v, e.sound.music.cdVolume);
}

void setCdVolume(Engine& e, int32_t v) {
    e.sound.music.cdVolume = std::max(v, 0);
    applyCdVolume(e, e.sound.music.cdVolume);
}

void cmdSetcdvol(Engine& e) { setCdVolume(e, readNumericArgument(e)); }
void cmdSetcdrestorevol(Engine& e) { e.sound.music.cdRestoreVolume = readNumericArgument(e); }
void cmdResetcdrestorevol(Engine& e) { e.sound.music.cdRestoreVolume = 0; }
void cmdRestorecdvol(Engine& e) { setCdVolume(e, e.sound.music.cdRestoreVolume); }

// config.txt's "cdfadeoff" line: the CD never fades when it stops. Read when a fade would start, which
// is seldom.
// chkcdfile and chkcdfile_ex found the disc: its drive is the chosen one (kept in envdata), and the
// one envdata remembers from the last run no longer replaces it.
void foundCdDrive(Engine& e, const std::string& root) {
    e.sound.music.cdDrive = root;
    e.window.cdDrive = root;
}

bool cdFadeSwitchedOff(Engine& e) {
    auto text = e.files.readAll("config.txt", 1 << 20);
    if (!text) return false;
    std::istringstream in(std::string(text->begin(), text->end()));
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 9, "cdfadeoff") == 0) return true;
    return false;
}

// The mount points of optical media (iso9660 and udf file systems).
std::vector<std::string> opticalMounts() {
    std::vector<std::string> out;
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream in(line);
        std::string device, dir, type;
        in >> device >> dir >> type;
        if (type == "iso9660" || type == "udf") out.push_back(dir);
    }
    return out;
}

// Where the file is: "cd" for the game folder's cd/, a mount point, or empty.
std::string findCdFile(Engine& e, const std::string& file) {
    std::string rel = file;
    for (char& c : rel)
        if (c == '\\') c = '/';
    while (!rel.empty() && rel[0] == '/') rel.erase(0, 1);
    if (rel.empty() || rel.find("..") != std::string::npos) return "";
    if (e.files.exists("cd/" + rel)) return "cd";
    for (const std::string& root : opticalMounts()) {
        struct stat st;
        if (stat((root + "/" + rel).c_str(), &st) == 0) return root;
    }
    return "";
}

void cmdChkcdfile(Engine& e) {
    std::string file = readStringArgument(e);
    expectComma(e);
    std::string message = readStringArgument(e);
    for (;;) {
        std::string root = findCdFile(e, file);
        if (!root.empty()) {
            foundCdDrive(e, root);
            return;
        }
        if (showMessage(e, sj("CDチェックエラー"), message, BoxButtons::RetryCancel, BoxIcon::Warning) != BoxAnswer::Retry) {
            e.exec.closing = true;
            e.exec.quitRequested = true;
            if (e.exec.exitReason.empty()) e.exec.exitReason = "quit";
            return;
        }
        e.platform.sleepMs(100);  // the player is putting the disc in
    }
}

void cmdChkcdfileEx(Engine& e) {
    int32_t v = readNumberVariable(e, "chkcdfile_exの第一引数は数字変数です。");
    expectComma(e);
    std::string file = readStringArgument(e);
    std::string root = findCdFile(e, file);
    if (!root.empty()) foundCdDrive(e, root);
    storeUnclamped(e, v, root.empty() ? 0 : 1);
}

}  // namespace

void playCdTrack(Engine& e, int32_t n, bool loop) {
    MusicState& mu = e.sound.music;
    if (n == 0) {
        stopCd(e, true);
        return;
    }
    if (n == mu.cdTrack && mu.cdPlaying) return;
    stopCd(e, true);
    mu.cdTrack = n;
    mu.cdLoop = loop;
    if (e.window.cdOn) playRecordedCdTrack(e);
}

void playMidiFile(Engine& e, const std::string& name, bool loop) {
    MusicState& mu = e.sound.music;
    stopMidi(e);
    auto bytes = readSoundFile(e, name, SoundKind::Midi);
    if (!bytes) return;
    std::string why;
    if (!e.sound.midi) e.sound.midi = makeMidiSynth(why);
    std::unique_ptr<AudioStream> s;
    if (e.sound.midi) s = openMidiStream(e.sound.midi, bytes, loop, why);
    if (!s) {
        reportBadSound(e, name, why);
        return;
    }
    e.sound.mixer->setStreamLevel(StreamMidi, levelOfAttenuation(e.window.musicAttenuation));
    e.sound.mixer->setStream(StreamMidi, std::move(s));
    mu.midiName = name;
    mu.midiLoop = loop;
}

void stopMidi(Engine& e) {
    e.sound.mixer->setStream(StreamMidi, nullptr);
    e.sound.music.midiName.clear();
}

void stopCd(Engine& e, bool withFade) {
    MusicState& mu = e.sound.music;
    Mixer& m = *e.sound.mixer;
    const int32_t ms = mu.cdFadeOutMs;
    if (withFade && ms > 0 && m.streamPlaying(StreamCd) && !e.exec.closing && !cdFadeSwitchedOff(e)) {
        // 99 steps from 99 % to 0 % of the CD volume, each a hundredth of the time.
        for (int step = 99; step >= 0 && !e.exec.closing; --step) {
            applyCdVolume(e, static_cast<int32_t>(static_cast<int64_t>(mu.cdVolume) * step / 100));
            while (pumpOnce(e) && !e.exec.closing) {
            }
            e.platform.sleepMs(static_cast<uint32_t>(std::max(ms / 100, 1)));
        }
    }
    m.setStream(StreamCd, nullptr);
    applyCdVolume(e, mu.cdVolume);
    mu.cdPlaying = false;
}

void playRecordedCdTrack(Engine& e) {
    MusicState& mu = e.sound.music;
    if (mu.cdTrack <= 0) return;
    int tracks = trackCount(e);
    if (tracks <= 1) return;  // a data disc: nothing to play
    int n = std::min(mu.cdTrack, tracks);
    std::string file = trackFile(e, n);
    if (file.empty()) return;  // track 1 is the data track
    auto bytes = e.files.readAll(file);
    if (!bytes) return;
    std::string why;
    auto s = openSoundStream(std::make_shared<const std::vector<char>>(std::move(*bytes)), mu.cdLoop, 0, why);
    if (!s) {
        reportBadSound(e, file, why);
        return;
    }
    applyCdVolume(e, mu.cdVolume);
    e.sound.mixer->setStream(StreamCd, std::move(s));
    mu.cdPlaying = true;
}

void registerMidiCdCommands(CommandTable& t) {
    t.add("play", cmdPlay);
    t.add("playonce", cmdPlayonce);
    t.add("playstop", cmdPlaystop);
    t.add("stop", cmdStop);
    t.add("getcdvol", cmdGetcdvol);
    t.add("setcdvol", cmdSetcdvol);
    t.add("setcdrestorevol", cmdSetcdrestorevol);
    t.add("resetcdrestorevol", cmdResetcdrestorevol);
    t.add("restorecdvol", cmdRestorecdvol);
    t.add("chkcdfile", cmdChkcdfile);
    t.add("chkcdfile_ex", cmdChkcdfileEx);
}
