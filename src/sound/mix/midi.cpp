// FluidSynth behind midi.h. The player is timed by the samples the synthesizer renders, so a
// sequence sounds the same however the mixer is pulled.
#include "sound/mix/midi.h"

#include <fluidsynth.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

// Owns the FluidSynth settings and the synth made from them; the synth is deleted before those
// settings.
struct MidiSynth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    ~MidiSynth() {
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }
};

namespace {

// Debian's fluid-soundfont-gm; default-GM.sf2 is the one the system chose.
const char* const soundFonts[] = {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                                  "/usr/share/soundfonts/default.sf2"};

bool exists(const char* path) {
    struct stat st;
    // Tests only whether stat succeeds; a path that exists but cannot be loaded fails later, at
    // sfload.
    return stat(path, &st) == 0;
}

// Accepts every FluidSynth log message and drops it.
void quietLog(int, const char*, void*) {}

class MidiStream : public AudioStream {
public:
    // The synth is shared with the caller; the bytes are held for the stream's whole life.
    MidiStream(std::shared_ptr<MidiSynth> s, std::shared_ptr<const std::vector<char>> bytes)
        : s_(std::move(s)), bytes_(std::move(bytes)) {}
    ~MidiStream() override {
        if (player_) {
            fluid_player_stop(player_);
            delete_fluid_player(player_);
        }
        fluid_synth_system_reset(s_->synth);  // no note hangs on into the next sequence
    }
    bool start(bool loop, std::string& error) {
        player_ = new_fluid_player(s_->synth);
        if (!player_ || fluid_player_add_mem(player_, bytes_->data(), bytes_->size()) != FLUID_OK) {
            error = "not a readable MIDI sequence";
            return false;
        }
        // -1 repeats the sequence without end; 1 plays it once.
        fluid_player_set_loop(player_, loop ? -1 : 1);
        if (fluid_player_play(player_) != FLUID_OK) {
            error = "the MIDI sequence cannot be played";
            return false;
        }
        return true;
    }
    int read(float* out, int frames) override {
        // Once the player reports done, only tail_ frames are rendered in total, so the last call
        // may return fewer than asked, and every later call returns 0.
        if (fluid_player_get_status(player_) == FLUID_PLAYER_DONE) {
            // Let the last notes ring out for a moment, then end.
            if (tail_ <= 0) return 0;
            frames = std::min(frames, tail_);
            tail_ -= frames;
        }
        // Renders left samples to out[0], out[2], … and right samples to out[1], out[3], …;
        // offsets 0 and 1 with increment 2 interleave stereo into the one buffer.
        fluid_synth_write_float(s_->synth, frames, out, 0, 2, out, 1, 2);
        return frames;
    }

private:
    std::shared_ptr<MidiSynth> s_;
    std::shared_ptr<const std::vector<char>> bytes_;
    fluid_player_t* player_ = nullptr;
    // Half a second at the mix rate: 22050 frames.
    int tail_ = kMixRate / 2;
};

}  // namespace

std::shared_ptr<MidiSynth> makeMidiSynth(std::string& error) {
    // Silences FluidSynth's log at every level before anything is created.
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, quietLog, nullptr);
    auto m = std::make_shared<MidiSynth>();
    m->settings = new_fluid_settings();
    if (!m->settings) {
        error = "the MIDI synthesizer cannot start";
        return nullptr;
    }
    // The synth renders at the mixer's rate, so MIDI streams need no resampling.
    fluid_settings_setnum(m->settings, "synth.sample-rate", kMixRate);
    fluid_settings_setint(m->settings, "synth.cpu-cores", 1);
    fluid_settings_setint(m->settings, "synth.dynamic-sample-loading", 1);
    // The player's clock advances with rendered samples, not with wall time.
    fluid_settings_setstr(m->settings, "player.timing-source", "sample");
    m->synth = new_fluid_synth(m->settings);
    if (!m->synth) {
        error = "the MIDI synthesizer cannot start";
        return nullptr;
    }
    for (const char* font : soundFonts) {
        // The first listed font that exists and loads wins; the 1 resets the presets to that font.
        if (exists(font) && fluid_synth_sfload(m->synth, font, 1) != FLUID_FAILED) return m;
    }
    error = "no General MIDI sound font is installed (fluid-soundfont-gm)";
    return nullptr;
}

std::unique_ptr<AudioStream> openMidiStream(std::shared_ptr<MidiSynth> synth,
                                            std::shared_ptr<const std::vector<char>> bytes, bool loop,
                                            std::string& error) {
    // 14 bytes is the header chunk: MThd, a 4-byte length and 6 bytes of data.
    if (bytes->size() < 14 || std::memcmp(bytes->data(), "MThd", 4) != 0) {
        error = "not a Standard MIDI File";
        return nullptr;
    }
    auto s = std::make_unique<MidiStream>(std::move(synth), std::move(bytes));
    // On failure the unique_ptr destroys the stream, which deletes any player it made and resets
    // the synth.
    if (!s->start(loop, error)) return nullptr;
    return s;
}
