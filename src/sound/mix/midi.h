// MIDI sequences rendered by FluidSynth with Debian's General MIDI sound font, as a stream of the
// mixer: the window's sound card and the headless --audio-out hear the same.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "sound/mix/decode.h"

// The synthesizer with its sound font loaded (large: made once, at the first MIDI play).
struct MidiSynth;
std::shared_ptr<MidiSynth> makeMidiSynth(std::string& error);

// Plays a Standard MIDI File on the synthesizer (one sequence at a time per synthesizer).
std::unique_ptr<AudioStream> openMidiStream(std::shared_ptr<MidiSynth> synth,
                                            std::shared_ptr<const std::vector<char>> bytes, bool loop,
                                            std::string& error);
