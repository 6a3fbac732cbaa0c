// The save point and the numbered save files. The snapshot is taken at every page start into one
// buffer that keeps its room, so saving writes the state of the page's first statement; the script
// position is kept as a line number and a count of colons, so a file stays valid when the script is
// edited below that point. Files are replaced whole (written aside, flushed, renamed), so a crash
// leaves the old file or the new one.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "engine/engine.h"
#include "engine/save_state.h"
#include "graphics/drawing.h"
#include "graphics/graphics.h"
#include "input/waits.h"
#include "persist/persist.h"
#include "script/labels.h"
#include "script/reader.h"
#include "sound/sound.h"
#include "text/text.h"

namespace {

// The most of a save file read: arrays of every declared size fit.
constexpr size_t maxSaveBytes = maxResourceBytes;

std::string slotFile(const Engine& e, int32_t slot, const char* extension) {
    return saveFolderName(e, "save" + std::to_string(slot) + extension);
}

// Where the save point stands: the LF bytes before it, and the colons from it back to its line's start
// (the byte at the save point included).
void savePointPlace(const ScriptSource& src, int32_t pos, int32_t& line, int32_t& colons) {
    const char* text = src.text.data();
    pos = std::clamp(pos, 0, src.length);
    line = static_cast<int32_t>(std::count(text, text + pos, '\n'));
    colons = 0;
    for (int32_t p = pos; p >= 0 && (p == pos || text[p] != '\n'); --p)
        if (text[p] == ':') ++colons;
}

[[noreturn]] void brokenSave(Engine& e) { fatalScriptError(e, "エラー", "セーブデータが壊れています。"); }

// The offset of the place a file names: past `line` LF bytes, then past `colons` colons of that line.
int32_t relocate(Engine& e, int32_t line, int32_t colons) {
    const ScriptSource& src = e.src;
    if (line < 0 || colons < 0) brokenSave(e);
    int32_t p = 0;
    for (int32_t n = 0; n < line; ++p) {
        if (p >= src.length || src.byte(p) == '\0') brokenSave(e);
        if (src.byte(p) == '\n') ++n;
    }
    for (int32_t n = 0; n < colons; ++p) {
        if (p >= src.length) brokenSave(e);
        char c = src.byte(p);
        if (c == '\n' || c == '\0') brokenSave(e);
        if (c == ':') ++n;
    }
    return p;
}

void appendTrailer(Engine& e) {
    Serializer& s = e.saves.snapshot;
    serializeBacklog(e, s);
    int32_t line = 0, colons = 0;
    savePointPlace(e.src, e.saves.savePointPos, line, colons);
    s.i32(line);
    s.i32(colons);
}

// The copied screen goes with the save; any other background leaves no picture behind.
void writeScreenshot(Engine& e, int32_t slot) {
    std::string name = slotFile(e, slot, ".ss");
    if (e.gfx.bgName == "*bgcpy") {
        std::vector<uint8_t> image = copiedScreenImage(e);
        e.saveFiles.write(name, image.data(), image.size());
    } else if (e.saveFiles.exists(name)) {
        e.saveFiles.remove(name);
    }
}

void rebuildScreen(Engine& e, int32_t slot) {
    rebuildInput(e);
    if (e.gfx.bgName == "*bgcpy") {
        std::optional<std::vector<char>> image = e.saveFiles.readAll(slotFile(e, slot, ".ss"), maxSaveBytes);
        if (!image || !restoreCopiedScreen(e, *image)) e.gfx.background.fill(0, 0, 0);
    }
    rebuildScene(e);
    rebuildMessageWindow(e);
    refreshNow(e);
    resumeMusic(e);
}

}  // namespace

void makeSaveSubfolder(Engine& e) {
    std::vector<std::string> parts;
    if (e.saves.saveDir.empty() || !splitGamePath(e.saves.saveDir, parts)) return;
    std::string path;
    for (const std::string& part : parts) {
        path += (path.empty() ? "" : "/") + part;
        e.saveFiles.makeFolder(path);
    }
    e.saveFiles.invalidate();
    e.files.invalidate();  // the save folder may be the game folder
}

std::string saveFolderName(const Engine& e, const std::string& leaf) {
    return e.saves.saveDir.empty() ? leaf : e.saves.saveDir + "\\" + leaf;
}

void serializeRows(Engine& e, Serializer& s) {
    for (int r = static_cast<int>(SaveRow::FormatLevel); r < static_cast<int>(SaveRow::End); ++r) {
        SaveRow row = static_cast<SaveRow>(r);
        // A file of the first level has no bars and numbers: none are shown after loading it.
        if (s.loading() && e.saves.loadedLevel < 1 && (row == SaveRow::Bars || row == SaveRow::Numbers)) {
            e.gfx.bars.fill(Bar{});
            e.gfx.numbers.fill(NumberDisplay{});
            continue;
        }
        for (const Module* m : e.modules)
            if (m->serialize) m->serialize(e, s, row);
    }
}

void takeSavePoint(Engine& e) {
    SaveState& sv = e.saves;
    sv.snapshot.restart();
    sv.savePointPos = e.src.scriptPos;
    sv.trailerDone = false;
    serializeRows(e, sv.snapshot);
}

bool saveGame(Engine& e, int32_t slot, const std::string* appendedText) {
    SaveState& sv = e.saves;
    if (sv.snapshot.tooLarge()) {
        // A state this large is not kept: the slot keeps its old file, and the game is told.
        std::fprintf(stderr, "velmora: the game's state at its last page start is over %zu MB; slot %d is not saved\n",
                     SaveState::snapshotLimit >> 20, slot);
        e.result.number = 1;
        return false;
    }
    if (!sv.trailerDone) {
        appendTrailer(e);
        sv.trailerDone = true;
    }
    makeSaveSubfolder(e);
    std::span<const uint8_t> bytes = sv.snapshot.bytes();
    FileStatus written;
    if (appendedText) {
        // savegame2's text goes behind the snapshot; the whole file is written anew, never appended to.
        std::vector<uint8_t> whole(bytes.begin(), bytes.end());
        whole.push_back('"');
        whole.insert(whole.end(), appendedText->begin(), appendedText->end());
        whole.push_back('"');
        whole.push_back('*');
        written = e.saveFiles.write(slotFile(e, slot, ".dat"), whole.data(), whole.size());
    } else {
        written = e.saveFiles.write(slotFile(e, slot, ".dat"), bytes.data(), bytes.size());
    }
    e.files.invalidate();  // the save folder may be the game folder
    bool ok = written == FileStatus::ok;
    e.result.number = ok ? 0 : 1;
    writeScreenshot(e, slot);
    return ok;
}

void loadGame(Engine& e, int32_t slot) {
    std::optional<std::vector<char>> file = e.saveFiles.readAll(slotFile(e, slot, ".dat"), maxSaveBytes);
    if (!file) return;
    // The loaded game brings its own music: nothing of the current one goes on under it.
    stopMovie(e);
    stopAllSound(e, true);
    Serializer s(std::vector<uint8_t>(file->begin(), file->end()));
    file.reset();
    e.saves.loadedLevel = 1;
    e.text.backlog.clear();
    serializeRows(e, s);
    serializeBacklog(e, s);
    int32_t line = 0, colons = 0;
    s.i32(line);
    s.i32(colons);
    // A file that ends before its place in the script is broken, not a game at the script's start.
    if (!s.ok()) brokenSave(e);
    e.src.scriptPos = relocate(e, line, colons);
    rebuildScreen(e, slot);
    HookLabel& hook = e.exec.loadgosub;
    if (hook.active) {
        if (e.stack.depth > 999) fatalScriptError(e, "スタックエラー", "gosub文のせいでスタックが溢れました。");
        e.stack.entries[e.stack.depth++] = e.src.scriptPos;
        jumpToLabel(e, hook.label);
    }
}

std::vector<int32_t> existingSlots(const Engine& e) {
    std::vector<int32_t> slots;
    std::string folder = e.saves.saveDir;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    for (const std::string& name : e.saveFiles.entries(folder)) {
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (lower.size() < 9 || lower.compare(0, 4, "save") != 0 || lower.compare(lower.size() - 4, 4, ".dat") != 0)
            continue;
        std::string digits = lower.substr(4, lower.size() - 8);
        if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        if (digits.size() > 1 && digits[0] == '0') continue;  // not a name "save%d.dat" gives
        slots.push_back(std::stoi(digits));
    }
    std::sort(slots.begin(), slots.end());
    return slots;
}
