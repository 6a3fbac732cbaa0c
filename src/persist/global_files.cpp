// The files shared by every save slot: the global variables ("gloval.sav": for each variable from
// the global border to 4095, its number and its text) and the two logs ("Velmflog.dat", every
// picture file the player has seen; "Velmllog.dat", every label the script has passed). Save-all
// writes them with the environment file at the end of a run and once during a long wait.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "engine/engine.h"
#include "text/text.h"
#include "engine/save_state.h"
#include "persist/persist.h"

namespace {

constexpr uint8_t logMask = 0xB6;
constexpr size_t maxLogEntryBytes = 511;

std::string globalsFile(const Engine& e) { return saveFolderName(e, "gloval.sav"); }

const char* logLeaf(bool files) { return files ? "Velmflog.dat" : "Velmllog.dat"; }

NameLog& logOf(Engine& e, bool files) { return files ? e.fileLog : e.labels.log; }

void cmdGlobalon(Engine& e) { e.saves.globalOn = true; }
void cmdFilelog(Engine& e) { e.saves.fileLogOn = true; }
void cmdLabellog(Engine& e) { e.saves.labelLogOn = true; }

// How the engine keeps a name (lower case, `\` separators) and how the file keeps it (upper case).
std::string kept(std::string s) {
    for (char& c : s) c = c == '/' ? '\\' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}
std::string written(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return s;
}

// An entry the mask would turn into a quote or a NUL cannot be read back from the file: it is kept
// for this run but not written, so the rest of the file stays readable.
bool writable(const std::string& entry) {
    return std::none_of(entry.begin(), entry.end(), [](char c) {
        uint8_t m = static_cast<uint8_t>(c) ^ logMask;
        return m == '"' || m == 0;
    });
}

void writeLog(Engine& e, bool files) {
    std::vector<std::string> entries;
    for (const std::string& name : logOf(e, files).entries)
        if (writable(name)) entries.push_back(written(name));
    std::string out = std::to_string(entries.size()) + "\n";
    for (const std::string& entry : entries) {
        out += '"';
        for (char c : entry) out += static_cast<char>(static_cast<uint8_t>(c) ^ logMask);
        out += '"';
    }
    e.saveFiles.write(saveFolderName(e, logLeaf(files)), out.data(), out.size());
}

void readLog(Engine& e, bool files) {
    std::optional<std::vector<char>> f = e.saveFiles.readAll(saveFolderName(e, logLeaf(files)), maxResourceBytes);
    if (!f) return;
    const std::vector<char>& b = *f;
    size_t p = 0;
    long count = 0;
    while (p < b.size() && b[p] >= '0' && b[p] <= '9' && count < 100000000) count = count * 10 + (b[p++] - '0');
    if (p < b.size() && b[p] == '\n') ++p;
    NameLog& log = logOf(e, files);
    // Each entry takes at least its two quotes: a count the file cannot hold stops at its end.
    for (long i = 0; i < count && p < b.size(); ++i) {
        std::string entry;
        if (b[p] == '"') {
            ++p;
            while (p < b.size() && b[p] != '"' && entry.size() < maxLogEntryBytes)
                entry += static_cast<char>(static_cast<uint8_t>(b[p++]) ^ logMask);
            if (p < b.size() && b[p] == '"') ++p;
        }
        if (!entry.empty()) log.insert(kept(entry));
    }
}

}  // namespace

void readGlobalVariables(Engine& e) {
    Variables& v = e.vars;
    std::optional<std::vector<char>> f = e.saveFiles.readAll(globalsFile(e), maxResourceBytes);
    if (!f) return;  // the definition section starts with every global variable cleared
    Serializer s(std::vector<uint8_t>(f->begin(), f->end()));
    for (int32_t n = std::clamp(v.globalBorder, 0, Variables::count); n < Variables::count; ++n) {
        s.i32(v.num[static_cast<size_t>(n)]);
        s.str(v.str[static_cast<size_t>(n)]);
        if (v.str[static_cast<size_t>(n)].size() > Variables::maxTextBytes) v.str[static_cast<size_t>(n)].clear();
    }
}

void registerGlobalCommands(CommandTable& t) {
    t.add("globalon", cmdGlobalon);
    t.add("filelog", cmdFilelog);
    t.add("labellog", cmdLabellog);
}

void readLogs(Engine& e) {
    if (e.saves.fileLogOn) readLog(e, true);
    if (e.saves.labelLogOn) readLog(e, false);
}

void saveAll(Engine& e) {
    makeSaveSubfolder(e);
    saveReadState(e);
    if (e.saves.globalOn) {
        Serializer s;
        Variables& v = e.vars;
        for (int32_t n = std::clamp(v.globalBorder, 0, Variables::count); n < Variables::count; ++n) {
            s.i32(v.num[static_cast<size_t>(n)]);
            s.str(v.str[static_cast<size_t>(n)]);
        }
        e.saveFiles.write(globalsFile(e), s.bytes().data(), s.bytes().size());
    }
    writeEnvironment(e);
    if (e.saves.fileLogOn) writeLog(e, true);
    if (e.saves.labelLogOn) writeLog(e, false);
    e.saveFiles.invalidate();
    e.files.invalidate();  // the save folder may be the game folder
}

void afterDefinitionSection(Engine& e) {
    readLogs(e);
    applyEnvironment(e);
}
