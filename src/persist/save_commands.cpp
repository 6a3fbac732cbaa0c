// The save commands: saving and loading slots, what the script may ask about a slot (whether it
// exists, its text, when it was written), the save folder and the save-point switches.
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <optional>

#include "engine/engine.h"
#include "persist/persist.h"
#include "script/reader.h"
#include "script/variables.h"

namespace {

// Builds the slot's file name inside the save folder; for example, slot 3 under savedir "dir"
// gives "dir\save3.dat", and with no savedir just "save3.dat".
std::string slotFile(const Engine& e, int32_t slot) { return saveFolderName(e, "save" + std::to_string(slot) + ".dat"); }

// saveGame sets the result register to 0 or 1 itself, so the returned flag is not needed here.
void cmdSavegame(Engine& e) { saveGame(e, readNumericArgument(e)); }

// The arguments are the slot, a comma, then the text; saveGame writes the text after the snapshot
// as `"text"*`, where getsavestr finds it again.
void cmdSavegame2(Engine& e) {
    int32_t slot = readNumericArgument(e);
    expectComma(e);
    std::string text = readStringArgument(e);
    saveGame(e, slot, &text);
}

void cmdLoadgame(Engine& e) { loadGame(e, readNumericArgument(e)); }

void cmdSavefileexist(Engine& e) {
    // The first argument must be a number variable, or the script stops with this message; it
    // receives 1 when the slot's file exists and 0 otherwise.
    int32_t v = readNumberVariable(e, "savefileexistの第一引数は数字変数です。", "エラー");
    expectComma(e);
    int32_t slot = readNumericArgument(e);
    storeClamped(e, v, e.saveFiles.exists(slotFile(e, slot)) ? 1 : 0);
}

// The text savegame2 put at the end of the file: `"text"*`.
std::string savedText(const std::vector<char>& f) {
    size_t n = f.size();
    // A file shorter than three bytes, or one not ending in `"*`, holds no text.
    if (n < 3 || f[n - 1] != '*' || f[n - 2] != '"') return "";
    // The search runs back from the byte before the text's last byte; for a file ending `"ab"*` it
    // meets 'a', then the quote before it, and returns "ab".
    for (size_t open = n - 3; open-- > 0;)
        if (f[open] == '"') return std::string(f.begin() + static_cast<long>(open) + 1, f.end() - 2);
    return "";
}

void cmdGetsavestr(Engine& e) {
    int32_t v = readTextVariable(e, "getsavestrの第一引数は文字変数です。");
    expectComma(e);
    int32_t slot = readNumericArgument(e);
    std::optional<std::vector<char>> f = e.saveFiles.readAll(slotFile(e, slot), maxResourceBytes);
    // A slot without a file stores an empty text.
    storeText(e, v, f ? savedText(*f) : std::string());
}

// When the slot's file was written, in local time; nothing when it does not exist.
std::optional<std::tm> fileTime(Engine& e, int32_t slot) {
    UniqueFd fd;
    struct stat st {};
    // The time is the file's modification time, found by fstat on the opened file and turned into
    // local time with localtime_r.
    if (e.saveFiles.open(slotFile(e, slot), fd) != FileStatus::ok || fstat(fd.get(), &st) != 0) return std::nullopt;
    std::tm tm{};
    time_t t = st.st_mtime;
    if (!localtime_r(&t, &tm)) return std::nullopt;
    return tm;
}

void saveTime(Engine& e, const char* name, int destinations) {
    // The slot is the first argument, so the destination variables are named from the second
    // onward.
    static const char* const ordinals[] = {"第二", "第三", "第四", "第五", "第六"};
    int32_t slot = readNumericArgument(e);
    int32_t vars[5] = {};
    for (int i = 0; i < destinations; ++i) {
        expectComma(e);
        std::string message = std::string(name) + "の" + ordinals[i] + "引数は数字変数です。";
        vars[i] = readNumberVariable(e, message);
    }
    std::optional<std::tm> tm = fileTime(e, slot);
    // With no file, only the first destination (the month) is set to 0; the other variables keep
    // their values.
    if (!tm) {
        storeClamped(e, vars[0], 0);
        return;
    }
    // tm_year counts years since 1900 and is stored unchanged; only savedate2's five destinations
    // reach it.
    int32_t values[5] = {tm->tm_mon + 1, tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_year};
    for (int i = 0; i < destinations; ++i) storeClamped(e, vars[i], values[i]);
}

void cmdSavetime(Engine& e) { saveTime(e, "savedate", 4); }
void cmdSavetime2(Engine& e) { saveTime(e, "savedate2", 5); }

void cmdSavedir(Engine& e) {
    std::string dir = readStringArgument(e);
    std::vector<std::string> parts;
    // An empty name goes back to the game folder; a name splitGamePath refuses is only reported,
    // and the folder and the logs stay as they were.
    if (!dir.empty() && !splitGamePath(dir, parts)) {
        std::fprintf(stderr, "velmora: savedir refused: \"%s\" lies outside the save folder\n", dir.c_str());
        return;
    }
    e.saves.saveDir = dir;
    // The logs belong to the folder: they start again there.
    e.fileLog.clear();
    e.labels.log.clear();
}

void cmdSaveon(Engine& e) { e.text.pageStart = true; }
void cmdSaveoff(Engine& e) { e.text.pageStart = false; }
void cmdErrorsave(Engine& e) { e.saves.errorSave = true; }
// The count is stored as given; the slot screen clamps it to 1 through 20.
void cmdSavenumber(Engine& e) { e.saves.slotCount = readNumericArgument(e); }

// The three captions are the save screen's title, the load screen's title and the prefix of each
// slot line; an empty one falls back to its default.
void cmdSavename(Engine& e) {
    for (int i = 0; i < 3; ++i) {
        if (i) expectComma(e);
        e.saves.slotCaptions[i] = readStringArgument(e);
    }
}

}  // namespace

void registerSaveCommands(CommandTable& t) {
    t.add("savegame", cmdSavegame);
    t.add("savegame2", cmdSavegame2);
    t.add("loadgame", cmdLoadgame);
    t.add("savefileexist", cmdSavefileexist);
    t.add("getsavestr", cmdGetsavestr);
    t.add("savetime", cmdSavetime);
    t.add("savetime2", cmdSavetime2);
    t.add("savedir", cmdSavedir);
    t.add("saveon", cmdSaveon);
    t.add("saveoff", cmdSaveoff);
    t.add("errorsave", cmdErrorsave);
    t.add("savenumber", cmdSavenumber);
    t.add("savename", cmdSavename);
}
