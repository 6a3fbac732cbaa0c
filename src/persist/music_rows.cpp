// The music rows of a save file (24, 36, 42, 43). They belong to the sound module: when it exists,
// its serialize hook writes and reads them and this file goes. Until then no music can play, so the
// rows hold the state of silence (empty names, zeros) and a loaded file's values are read past,
// which keeps the layout byte for byte.
#include "engine/engine.h"
#include "engine/save_state.h"
#include "persist/persist.h"

void serializeMusicRows(Engine&, Serializer& s, SaveRow row) {
    std::string name;
    int32_t value = 0;
    switch (row) {
    case SaveRow::Music:
        s.str(name);
        s.str(name);
        for (int i = 0; i < 6; ++i) s.i32(value);
        s.str(name);
        break;
    case SaveRow::MediaNames:
        s.str(name);
        s.str(name);
        break;
    case SaveRow::MusicPlayState: s.i32(value); break;
    case SaveRow::MusicSoundName: s.str(name); break;
    default: break;
    }
}
