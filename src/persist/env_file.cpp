// The player's settings kept between runs ("envdata": the display mode, the menu's switches, text
// speed and page mode, the font, the CD drive, the volumes, the read-skip and music-down modes, the
// save folder and the automatic mode's wait) and the author's "config.txt" switch. envdata is
// written with the global files and applied when the game starts, as if the player chose again.
#include <cstring>
#include <optional>

#include "core/sjis.h"
#include "engine/engine.h"
#include "engine/save_state.h"
#include "persist/persist.h"
#include "sound/sound.h"
#include "window/window.h"

namespace {

const char* const envFile = "envdata";

// The automatic mode's wait of 0 is kept as 99999, so that 0 in the file means "not set".
constexpr int32_t zeroWait = 99999;

struct Environment {
    int32_t fullScreen = 0, soundEffects = 0, textSpeed = 0, pageMode = 0;
    std::string font;
    int32_t cdOn = 0;
    std::string cdDrive;
    int32_t voice = 0, effects = 0, music = 0, readSkip = 0, musicDown = 0;
    std::string saveDir;
    int32_t autoWait = 0;
};

void serialize(Environment& v, Serializer& s) {
    s.i32(v.fullScreen);
    s.i32(v.soundEffects);
    s.i32(v.textSpeed);
    s.i32(v.pageMode);
    s.str(v.font);
    s.i32(v.cdOn);
    s.str(v.cdDrive);
    s.i32(v.voice);
    s.i32(v.effects);
    s.i32(v.music);
    s.i32(v.readSkip);
    s.i32(v.musicDown);
    s.str(v.saveDir);
    s.i32(v.autoWait);
}

std::optional<Environment> readEnvironment(const Engine& e) {
    std::optional<std::vector<char>> f = e.saveFiles.readAll(envFile, 1 << 20);
    if (!f) return std::nullopt;
    Environment v;
    Serializer s(std::vector<uint8_t>(f->begin(), f->end()));
    serialize(v, s);
    return v;
}

}  // namespace

void writeEnvironment(Engine& e) {
    const WindowState& w = e.window;
    Environment v;
    v.fullScreen = e.platform.isFullscreen();
    v.soundEffects = w.soundEffectsOn;
    v.textSpeed = w.textSpeed;
    v.pageMode = w.pageMode;
    v.font = w.currentFont.empty() ? sj("ＭＳ ゴシック") : w.currentFont;
    v.cdOn = w.cdOn;
    v.cdDrive = w.cdDrive;
    v.voice = w.voiceAttenuation;
    v.effects = w.effectAttenuation;
    v.music = w.musicAttenuation;
    v.readSkip = w.readSkipOn;
    v.musicDown = e.sound.music.downMode;
    v.saveDir = e.saves.saveDir;
    v.autoWait = w.autoWaitSlider.value == 0 ? zeroWait : w.autoWaitSlider.value;
    Serializer s;
    serialize(v, s);
    e.saveFiles.write(envFile, s.bytes().data(), s.bytes().size());
}

void readSaveFolderSetting(Engine& e) {
    if (std::optional<Environment> v = readEnvironment(e)) e.saves.saveDir = v->saveDir;
}

void applyEnvironment(Engine& e) {
    std::optional<Environment> v = readEnvironment(e);
    if (!v) return;
    WindowState& w = e.window;
    // A drive chkcdfile has just found holds the disc: the one remembered from the last run does not
    // replace it.
    if (e.sound.music.cdDrive.empty() && w.title.rfind("WUX4", 0) != 0) w.cdDrive = v->cdDrive;
    w.voiceAttenuation = v->voice;
    w.effectAttenuation = v->effects;
    w.musicAttenuation = v->music;
    e.sound.music.downMode = v->musicDown != 0;
    applyVolumes(e);  // the music's attenuation is also the down mode's target
    e.saves.saveDir = v->saveDir;
    if (v->autoWait != 0) w.autoWaitSlider.value = v->autoWait == zeroWait ? 0 : v->autoWait;
    // The menu is driven as if the player chose again.
    if (v->fullScreen && !e.options.startWindowed) menuCommand(e, MenuFull);
    if (!v->soundEffects) menuCommand(e, MenuWaveOff);
    if (!v->cdOn) menuCommand(e, MenuCdOff);
    if (!v->readSkip) menuCommand(e, MenuKidokuOff);
    if (v->pageMode) menuCommand(e, MenuClickPage);
    if (v->textSpeed >= 0 && v->textSpeed <= 2) menuCommand(e, MenuTextSlow + v->textSpeed);
    if (v->font == sj("ＭＳ ゴシック")) {
        menuCommand(e, MenuDefaultFont);
    } else {
        for (size_t i = 0; i < w.fontNames.size(); ++i)
            if (!v->font.empty() && w.fontNames[i] == v->font) menuCommand(e, static_cast<int>(i));
    }
}

void readConfigFile(Engine& e) {
    std::optional<std::vector<char>> f = e.files.readAll("config.txt", 1 << 20);
    e.window.cdFadeOff = false;
    if (!f) return;
    // Only the first nine characters of a line count, and only lines of up to 255 characters exist:
    // a longer line goes on as the next one.
    size_t p = 0;
    while (p < f->size()) {
        size_t end = p;
        while (end < f->size() && (*f)[end] != '\n' && end - p < 255) ++end;
        if (end - p >= 9 && std::memcmp(f->data() + p, "cdfadeoff", 9) == 0) e.window.cdFadeOff = true;
        p = end < f->size() && (*f)[end] == '\n' ? end + 1 : end;
    }
}
