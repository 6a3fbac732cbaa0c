// The sound commands and what the other subsystems ask of the sound: playing a configured sound on a
// channel (choices, buttons, click waits, sprite strings), whether the voice still plays, stopping
// everything at a restart, a fatal error, shutdown and before a load, and replaying saved music.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"

// --- Loading (loading.cpp)

// What a sound command needs before it plays a file.
enum class SoundKind { Channel, Music, Midi, Wave };
// The bytes of a sound resource (a loose file or an archive entry). A name found nowhere, or one
// that needs a sound-press plug-in that cannot be used, is the fatal load error "ファイル%sを開けません。"
// unless `noloaderror` (or `quietMissing`) is in force, when the result is null.
std::shared_ptr<const std::vector<char>> readSoundFile(Engine& e, const std::string& name, SoundKind kind,
                                                       bool quietMissing = false);
// The load error for a file that was found but holds no sound this engine reads: a message on stderr
// and in the engine's message list, never a crash.
void reportBadSound(Engine& e, const std::string& name, const std::string& why);
// True while sounds that the skip mode suppresses should not start.
bool skipSuppressesSound(Engine& e);

// --- Wave channels (channels.cpp)

// Loads `name` into channel c and, when `play`, plays it (looping when `loop`). Returns whether the
// channel now holds the sound.
bool loadChannel(Engine& e, int c, const std::string& name, bool play, bool loop, bool quietMissing = false);
void playChannel(Engine& e, int c, bool loop);
void stopChannel(Engine& e, int c);
void stopAllChannels(Engine& e);
bool channelPlaying(const Engine& e, int c);
// A sound the player's interface makes (choices, click waits, buttons): once, on the interface's
// channel; nothing for an empty name.
void playInterfaceSound(Engine& e, const std::string& name);
// The click sound after a click wait: 0 for `@`, 1 for `\`.
void playClickVoice(Engine& e, int which);
// Applies the voice, effect and music volumes of the settings to every channel and the music.
void applyVolumes(Engine& e);
// The 30 ms timer work: frees finished one-shot channels, follows loopbgm's hand-over.
void soundTimerWork(Engine& e);
void registerChannelCommands(CommandTable& t);

// --- Music (music.cpp)

void playMusic(Engine& e, const std::string& name, bool loop, bool saveWithGame);
void stopMusic(Engine& e, bool withFade);
void stopLoopBgm(Engine& e, bool withFade);
void setMusicAttenuation(Engine& e, int32_t a);
// After a saved game is loaded: the music rows were read into the music state while nothing played;
// the bgm-family music is played again by name when its save-with-game flag is set, and a looping
// MIDI file or CD track is played again.
void resumeMusic(Engine& e);
// `mv`: the voice line as music, once, at the voice volume.
void playVoiceMusic(Engine& e, const std::string& name);
void registerMusicCommands(CommandTable& t);

// --- MIDI and CD tracks (midi_cd.cpp)

// `play` of a file, and of CD track n (0 stops the CD; a track that already plays goes on).
void playMidiFile(Engine& e, const std::string& name, bool loop);
void playCdTrack(Engine& e, int32_t n, bool loop);
void stopMidi(Engine& e);
void stopCd(Engine& e, bool withFade);
// Plays the recorded CD track (the menu's CD on).
void playRecordedCdTrack(Engine& e);
void registerMidiCdCommands(CommandTable& t);

// --- The single wave sound (wave_sound.cpp)

void playWaveSound(Engine& e, const std::string& name, bool loop);
void stopWaveSound(Engine& e);
// A left click stops a `v` voice line.
void clickStopsVoiceLine(Engine& e);
// The `v`, `dv` and `mv` shorthands (CommandTable::voiceLine).
bool runVoiceLine(Engine& e, const std::string& name);
void registerWaveSoundCommands(CommandTable& t);

// --- Movies (movies.cpp)

// Ends the running movie, if any: its sound stops, its temporary copy is deleted and the window
// shows the scene again.
void stopMovie(Engine& e);
// The 30 ms timer work: moves an asynchronous movie on and ends it at its end.
void movieTimerWork(Engine& e);
// What the window shows while a movie plays (the picture with the movie's frame), else null.
const Surface* movieWindowPicture(const Engine& e);
void registerMovieCommands(CommandTable& t);

// --- Save files (save_rows.cpp)

// The music rows of a save file (the music, the media names, the play state, the sound name).
void serializeSoundRow(Engine& e, Serializer& s, SaveRow row);

// --- Everything (module.cpp)

// Stops `loopbgm`, the CD, MIDI and music; with `loopsToo` also a `waveloop` sound and every looping
// wave channel.
void stopAllSound(Engine& e, bool loopsToo);
