// The sound's side of the engine: the music, MIDI, CD and single wave sound, the wave channels'
// volumes and the mixer that plays them all. The save files hold the music fields (musicName,
// saveWithGame, loopStartFlag, loopStartText, playMode ...), the environment file the volumes and
// the down mode.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/surface.h"
#include "sound/mix/mixer.h"
#include "sound/mix/movie_decode.h"

struct Engine;
struct MidiSynth;  // sound/mix/midi.h

// The `bgm` family, `loopbgm`, MIDI, CD and `wave` state, one instance for the run.
struct MusicState {
    std::string musicName;      // the last bgm-family name, kept for looping, saving and envdata
    bool playing = false;       // music runs
    bool looping = false;       // and restarts at its end
    bool saveWithGame = false;  // bgm, bgmsave, loopbgm set it; bgmonce clears it: loading replays
    bool loopStartFlag = false; // the "(x)name" form of bgm
    std::string loopStartText;  // x as written
    int32_t playMode = 0;       // how the music was started: 0 none, 1 bgm looping, 2 bgmonce/bgmsave, 3 loopbgm
    int32_t fadeOutMs = 0, fadeInMs = 0;
    int32_t cdFadeOutMs = 1000;
    bool downMode = false;      // bgmdownmode; persisted in envdata
    bool fadeRunning = false;
    bool voiceMusic = false;    // the music is an `mv` voice line at the voice volume

    // loopbgm: the intro on channel 198, the loop on 199; phase 0 idle, 1 intro, 2 loop.
    std::string introName, loopName;
    int32_t loopPhase = 0;

    // MIDI (play with a file name).
    std::string midiName;
    bool midiLoop = false;

    // CD tracks: cd/trackNN files of the game folder.
    int32_t cdTrack = -1;       // -1 none
    bool cdLoop = false;
    bool cdPlaying = false;
    int32_t cdVolume = 65535;   // the CD tracks' own gain, 0-65535 (getcdvol / setcdvol)
    int32_t cdRestoreVolume = 0;
    std::string cdDrive;        // the folder chkcdfile found the file in (empty: the game's cd/)

    // The single wave sound of `wave` / `waveloop` / the `v` shorthand.
    std::string waveName;
    bool waveLoop = false;
    bool waveDemo = false;      // mode_wave_demo: wave plays while skipping
    bool waveStopsOnClick = false;  // a `v` voice line: a left click stops it

    std::vector<std::string> soundPressPlugins;  // "ext|library", at most 50
    // The sound-press libraries, set by the plug-in loader: the unpacked bytes of the packed sound
    // `name` with extension ext (a MIDI file when midi, else a WAV file); nothing when none could.
    std::optional<std::vector<char>> (*expandPacked)(Engine& e, const std::string& name, const std::string& ext,
                                                     bool midi) = nullptr;
};

// The one movie that may run: `avi`, `mpegplay`, `mpegplay2` and `movie`.
struct MovieState {
    std::unique_ptr<MovieVideo> video;  // null: no movie runs
    std::string name;         // as the script named it
    std::string tempPath;     // the copy extracted from an archive, deleted when the movie ends
    bool playing = false;     // the window shows the movie instead of the scene
    bool async = false;       // `movie ... async`: the script goes on meanwhile
    bool loop = false;
    bool click = false;       // a left click ends it
    int x = 0, y = 0, width = 0, height = 0;  // where the picture goes, in screen pixels
    std::string path;         // the file played (the sound is reopened from it at each pass)
    int file = -1;            // the loose file, held open while it plays: path names it by this descriptor
    // The pictures follow the sound card's place in the movie's sound (a window with a sound card and
    // a movie with sound) instead of the platform clock: see movieNowMs.
    bool soundClock = false;
    uint32_t startMs = 0;     // the movie's clock at the start of the current pass
    bool framePending = false;  // a decoded picture waits for its time
    bool lastShown = false;     // the pass's last picture is shown; the pass ends when it has lasted
    uint32_t passEndsMs = 0;    // then: when the pass ends (the last picture's time and length)
    bool held = false;          // paused while the display changes
    uint32_t heldAtMs = 0;
    int shownPictures = 0, droppedPictures = 0;  // of this movie: converted and shown, skipped as late
    std::vector<uint8_t> frame;  // a picture whose rectangle sticks out of the screen, whole (BGR, from the top)
};

struct SoundState {
    MusicState music;
    MovieState movie;
    // Wave channels: the file each holds (for the dump) and whether it waits for a missing voice.
    std::string channelNames[kWaveChannels];
    bool noVoiceLoadError = false;  // nodv
    std::string clickVoice[2];      // clickvoice: after a click wait at `@`, and at `\`
    // The mixer, shared with the audio output that pulls it.
    std::shared_ptr<Mixer> mixer = std::make_shared<Mixer>();
    std::shared_ptr<MidiSynth> midi;  // made at the first MIDI play (the sound font is large)
    // The volume dialog and the menu report changed settings through this (set by the sound module).
    void (*settingsChanged)(Engine& e) = nullptr;
    // Stops every sound (before `winexec` starts a program; set by the sound module).
    void (*stopAll)(Engine& e) = nullptr;
};
