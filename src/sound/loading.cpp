// Finding a sound's bytes: a loose file or an archive entry, the load error for a name found
// nowhere, and the sound-press step for packed files (through the plug-in loader's seam; a packed
// file no sound-press library unpacks is the same load error).
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "archive/resources.h"
#include "core/sjis.h"
#include "script/reader.h"
#include "sound/sound.h"

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The extension as each kind of player tests it: MIDI the text after the first `.`, compared as
// written; the others the text after the last `.`, in lower case.
std::string extensionOf(const std::string& name, SoundKind kind) {
    size_t slash = name.find_last_of("\\/");
    size_t from = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = kind == SoundKind::Midi ? name.find('.', from) : name.rfind('.');
    if (dot == std::string::npos || dot < from) return "";
    std::string ext = name.substr(dot + 1);
    return kind == SoundKind::Midi ? ext : lower(ext);
}

// Whether the player of this kind takes the file as it is; anything else is packed.
bool playsDirectly(const std::string& ext, SoundKind kind) {
    switch (kind) {
    case SoundKind::Channel: return ext == "wav" || ext == "ogg";
    case SoundKind::Wave: return ext == "wav";
    case SoundKind::Midi: return ext == "mid";
    case SoundKind::Music: return true;
    }
    return true;
}

[[noreturn]] void loadError(Engine& e, const std::string& name) {
    fatalSjis(e, sj("ロードエラー"), sj("ファイル") + name + sj("を開けません。"));
}

}  // namespace

bool skipSuppressesSound(Engine& e) {
    bool key = e.platform.keyHeld(KeyControl) && (!e.input.ctrlAlt || e.platform.keyHeld(KeyAlt));
    return e.read.skipMode || key;
}

std::shared_ptr<const std::vector<char>> readSoundFile(Engine& e, const std::string& name, SoundKind kind,
                                                       bool quietMissing) {
    const bool quiet = quietMissing || e.gfx.quietLoad;
    std::optional<std::vector<char>> bytes = readResource(e, name);
    if (!bytes) {
        if (quiet) return nullptr;
        loadError(e, name);
    }
    if (!playsDirectly(extensionOf(name, kind), kind)) {
        // A packed sound: the first sound-press plug-in for its extension expands it.
        std::string ext = extensionOf(name, kind);
        if (e.sound.music.expandPacked) {
            if (auto unpacked = e.sound.music.expandPacked(e, name, ext, kind == SoundKind::Midi))
                return std::make_shared<const std::vector<char>>(std::move(*unpacked));
        }
        if (quiet) return nullptr;
        loadError(e, name);
    }
    return std::make_shared<const std::vector<char>>(std::move(*bytes));
}

void reportBadSound(Engine&, const std::string& name, const std::string& why) {
    std::fprintf(stderr, "velmora: the sound %s cannot be played: %s\n", sjisToUtf8(name).c_str(), why.c_str());
}
