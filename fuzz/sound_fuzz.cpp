// Feeds arbitrary bytes to the sound decoders' entry: the first byte picks a whole decode (what a
// wave channel does), a stream read on and looped (music, CD tracks), or a MIDI sequence.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/mix/decode.h"
#include "sound/mix/midi.h"

namespace {

std::shared_ptr<MidiSynth> synth() {
    static std::shared_ptr<MidiSynth> s = [] {
        std::string why;
        return makeMidiSynth(why);
    }();
    return s;
}

// Reads at most ten seconds, so a looping stream ends.
void drain(AudioStream& s) {
    std::vector<float> buf(2 * 4096);
    for (int read = 0; read < 10 * kMixRate;) {
        int n = s.read(buf.data(), 4096);
        if (n <= 0) break;
        read += n;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int mode = data[0] % 3;
    auto bytes = std::make_shared<const std::vector<char>>(reinterpret_cast<const char*>(data) + 1,
                                                           reinterpret_cast<const char*>(data) + size);
    std::string why;
    if (mode == 0) {
        Pcm pcm;
        decodeWhole(*bytes, pcm, why);
    } else if (mode == 1) {
        if (auto s = openSoundStream(bytes, true, 0.01, why)) drain(*s);
    } else if (auto s = synth() ? openMidiStream(synth(), bytes, false, why) : nullptr) {
        drain(*s);
    }
    return 0;
}
