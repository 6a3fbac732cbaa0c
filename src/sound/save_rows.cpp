// The music's rows of a save file, and the music played again after a load. What a file keeps is
// what is needed to play again what played at the save point: the bgm-family name with its flags,
// loopbgm's two parts, and a looping MIDI file or CD track (a sound that plays once is not replayed).
//   row 24: looping MIDI name, loop-start text, save-with-game, loop-start flag, looping, loopbgm
//           phase, looping CD track (-1 none), play mode, the file the music streams ("" when silent)
//   row 36: loopbgm's intro and loop names
//   row 42: whether the music plays
//   row 43: the music's name as the script gave it ("(x)" form included)
#include "engine/save_state.h"
#include "sound/sound.h"

namespace {

void serializeMusic(Engine& e, Serializer& s) {
    MusicState& mu = e.sound.music;
    const Mixer& m = *e.sound.mixer;
    std::string midi = mu.midiLoop && m.streamPlaying(StreamMidi) ? mu.midiName : std::string();
    int32_t cdTrack = mu.cdLoop && mu.cdTrack > 0 ? mu.cdTrack : -1;
    std::string streaming;
    if (mu.playing && !mu.voiceMusic && m.streamPlaying(StreamMusic)) {
        streaming = mu.musicName;
        if (mu.loopStartFlag && !streaming.empty() && streaming[0] == '(')
            streaming.erase(0, streaming.find(')') + 1);
    }
    s.str(midi);
    s.str(mu.loopStartText);
    s.boolean(mu.saveWithGame);
    s.boolean(mu.loopStartFlag);
    s.boolean(mu.looping);
    s.i32(mu.loopPhase);
    s.i32(cdTrack);
    s.i32(mu.playMode);
    s.str(streaming);
    if (s.loading()) {
        // Nothing plays while a file is read: resumeMusic plays these again.
        mu.midiName = midi;
        mu.midiLoop = !midi.empty();
        mu.cdTrack = cdTrack > 0 ? cdTrack : -1;
        mu.cdLoop = cdTrack > 0;
    }
}

}  // namespace

void serializeSoundRow(Engine& e, Serializer& s, SaveRow row) {
    MusicState& mu = e.sound.music;
    switch (row) {
    case SaveRow::Music: serializeMusic(e, s); break;
    case SaveRow::MediaNames:
        s.str(mu.introName);
        s.str(mu.loopName);
        break;
    case SaveRow::MusicPlayState: s.boolean(mu.playing); break;
    case SaveRow::MusicSoundName: s.str(mu.musicName); break;
    default: break;
    }
}
