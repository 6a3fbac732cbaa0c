// File commands: existence, whole-file reading, creating and removing files, INI and registry-export
// values, and the one CSV channel.
//
// Games come from anywhere, so a script writes or deletes only inside the game folder (names are
// relative to it, as the game's working folder) and the save folder (absolute paths inside it);
// any other path is refused with a line on standard error and the script goes on.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "archive/resources.h"
#include "platform/game_files.h"
#include "platform/memory_budget.h"
#include "core/sjis.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "engine/engine.h"
#include "archive/archive.h"
#include "script/variables.h"

namespace {

constexpr unsigned char csvKey = 0xB6;  // the key byte of the packed script velmsrc.dat

std::string realFolder(const std::string& dir) {
    if (dir.empty()) return {};
    char buf[PATH_MAX];
    return realpath(dir.c_str(), buf) ? std::string(buf) : std::string();
}

// Whether an absolute path lies inside the folder: no `..` climbing, the folder as a prefix.
bool absoluteInside(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.find("/../") != std::string::npos || path.size() < 3 ||
        path.compare(path.size() - 3, 3, "/..") == 0)
        return false;
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// Where the script's file may be written: the folder and the name inside it; no folder (after the
// line on stderr) when it lies outside the game and save folders.
struct WriteTarget {
    GameFiles* folder = nullptr;
    std::string name;
};

WriteTarget writeTarget(Engine& e, const std::string& name, const char* command) {
    std::vector<std::string> parts;
    if (splitGamePath(name, parts)) return {&e.files, name};
    std::string unix = name;
    std::replace(unix.begin(), unix.end(), '\\', '/');
    if (!unix.empty() && unix[0] == '/') {
        for (auto [dir, files] : {std::pair{&e.options.gameDir, &e.files}, std::pair{&e.options.saveDir, &e.saveFiles}}) {
            std::string folder = realFolder(*dir);
            if (absoluteInside(unix, folder)) return {files, unix.substr(folder.size() + 1)};
        }
    }
    std::fprintf(stderr, "velmora: %s refused: \"%s\" lies outside the game and save folders\n", command,
                 sjisToUtf8(name).c_str());
    return {};
}

void cmdFileexist(Engine& e) {
    int32_t v = readNumberVariable(e, "fileexistの第一引数は数字変数です。", "エラー");
    expectComma(e);
    std::string name = readStringArgument(e);
    storeUnclamped(e, v, resourceExists(e, name) ? 1 : 0);
}

// readfile $v,file: the whole file as text (up to an embedded NUL); nothing when there is no file.
void cmdReadfile(Engine& e) {
    int32_t v = readTextVariable(e, "readfileの第一引数は文字変数です。");
    expectComma(e);
    std::string name = readStringArgument(e);
    std::optional<std::vector<char>> data = readResource(e, name);
    if (!data) return;
    auto end = std::find(data->begin(), data->end(), '\0');  // the text ends at its first NUL
    checkTextLength(e, static_cast<size_t>(end - data->begin()));
    storeText(e, v, std::string(data->begin(), end));
}

void cmdFilecreate(Engine& e) {
    std::string name = readStringArgument(e);
    WriteTarget t = writeTarget(e, name, "filecreate");
    if (t.folder) t.folder->write(t.name, "", 0);  // a file that cannot be created is skipped
}

void cmdFileremove(Engine& e) {
    std::string name = readStringArgument(e);
    WriteTarget t = writeTarget(e, name, "fileremove");
    if (t.folder) t.folder->remove(t.name);
}

// --- INI files ---

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The value of key in [section] (names compared without case), or nullopt.
std::optional<std::string> iniValue(const std::string& text, const std::string& section, const std::string& key) {
    bool inSection = false;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = trimmed(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            inSection = close != std::string::npos && lowerAscii(trimmed(line.substr(1, close - 1))) == lowerAscii(section);
            continue;
        }
        size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos) continue;
        if (lowerAscii(trimmed(line.substr(0, eq))) != lowerAscii(key)) continue;
        std::string value = trimmed(line.substr(eq + 1));
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

// getini $v,file,section,key: at most 255 bytes; empty when anything is missing.
void cmdGetini(Engine& e) {
    int32_t v = readTextVariable(e, "getiniの第一引数は文字変数です。", "構文エラー", VariableNumber::Expression);
    expectComma(e);
    std::string file = readStringArgument(e);
    expectComma(e);
    std::string section = readStringArgument(e);
    expectComma(e);
    std::string key = readStringArgument(e);
    std::string value;
    if (std::optional<std::vector<char>> data = e.files.readAll(file)) {
        if (auto found = iniValue(std::string(data->begin(), data->end()), section, key)) value = *found;
    }
    if (value.size() > 255) value.resize(255);
    storeText(e, v, std::move(value));
}

// --- registry exports ---

// A .reg export is UTF-16 (with a byte-order mark) or ANSI (Shift-JIS); the result is Shift-JIS.
std::string regFileText(const std::vector<char>& bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::string utf8;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            uint32_t c = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
            if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
                uint32_t low = static_cast<unsigned char>(bytes[i + 2]) | (static_cast<unsigned char>(bytes[i + 3]) << 8);
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
            if (c < 0x80) {
                utf8 += static_cast<char>(c);
            } else if (c < 0x800) {
                utf8 += static_cast<char>(0xC0 | (c >> 6));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                utf8 += static_cast<char>(0xE0 | (c >> 12));
                utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                utf8 += static_cast<char>(0xF0 | (c >> 18));
                utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return utf8ToSjis(utf8);
    }
    return std::string(bytes.begin(), bytes.end());
}

// A quoted .reg string starting at text[p] (the opening quote); `\\` and `\"` are escapes.
std::string regQuoted(const std::string& text, size_t& p) {
    std::string out;
    for (++p; p < text.size() && text[p] != '"'; ++p) {
        if (isSjisLead(static_cast<unsigned char>(text[p])) && p + 1 < text.size()) {
            out += text[p];
            out += text[++p];
            continue;
        }
        if (text[p] == '\\' && p + 1 < text.size()) ++p;
        out += text[p];
    }
    ++p;
    return out;
}

std::optional<std::string> regValue(const std::string& text, const std::string& keyPath, const std::string& name) {
    std::string wanted = lowerAscii("hkey_current_user\\" + keyPath);
    while (!wanted.empty() && wanted.back() == '\\') wanted.pop_back();
    bool inKey = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = trimmed(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty()) continue;
        if (line[0] == '[') {
            size_t close = line.rfind(']');
            inKey = close != std::string::npos && lowerAscii(line.substr(1, close - 1)) == wanted;
            continue;
        }
        if (!inKey) continue;
        size_t p = 0;
        std::string valueName;
        if (line[0] == '@') p = 1;
        else if (line[0] == '"') valueName = regQuoted(line, p);
        else continue;
        if (p >= line.size() || line[p] != '=' || lowerAscii(valueName) != lowerAscii(name)) continue;
        ++p;
        if (p >= line.size() || line[p] != '"') return std::string();  // not a string value
        return regQuoted(line, p);
    }
    return std::nullopt;
}

// getreg $v,key,value: a string value under HKEY_CURRENT_USER, from the registry exports (*.reg)
// in the game folder; empty when there is none.
void cmdGetreg(Engine& e) {
    int32_t v = readTextVariable(e, "getregの第一引数は文字変数です。", "構文エラー", VariableNumber::Expression);
    expectComma(e);
    std::string key = readStringArgument(e);
    expectComma(e);
    std::string name = readStringArgument(e);
    std::vector<std::string> exports;
    for (std::string& n : e.files.entries(""))
        if (n.size() > 4 && lowerAscii(n.substr(n.size() - 4)) == ".reg") exports.push_back(std::move(n));
    std::sort(exports.begin(), exports.end());
    std::string value;
    for (const std::string& file : exports) {
        std::optional<std::vector<char>> bytes = e.files.readAll(file);
        if (!bytes) continue;
        if (auto found = regValue(regFileText(*bytes), key, name)) {
            value = *found;
            break;
        }
    }
    if (value.size() > 255) value.resize(255);
    storeText(e, v, std::move(value));
}

// --- the CSV channel ---

[[noreturn]] void cannotOpenCsv(Engine& e) { fatalScriptError(e, "エラー", "csvファイルが開けません。"); }

CsvChannel& openChannel(Engine& e) {
    if (e.values.csv.name.empty()) fatalScriptError(e, "エラー", "csvファイルを開いていません。");
    return e.values.csv;
}

// csvopen file,mode: "r"/"w", or "rc"/"wc" with every byte scrambled. A file to read is taken from
// the game folder or the archives; a file to write is kept in memory and written whole when closed.
void cmdCsvopen(Engine& e) {
    std::string name = readStringArgument(e);
    expectComma(e);
    std::string mode = readStringArgument(e);
    CsvChannel& c = e.values.csv;
    if (!c.name.empty()) fatalScriptError(e, "エラー", "CSVファイルを二つ同時に開こうとしました。");
    if (mode != "r" && mode != "w" && mode != "rc" && mode != "wc") cannotOpenCsv(e);
    CsvChannel opened;
    opened.name = name;
    opened.writing = mode[0] == 'w';
    opened.scrambled = mode.size() == 2;
    if (opened.writing) {
        opened.firstRecord = true;
        WriteTarget t = writeTarget(e, name, "csvopen");
        opened.inSaveFolder = t.folder == &e.saveFiles;
        opened.path = t.name;
        // A file the gate refuses is dropped like one outside the folders: the script goes on.
        FileStatus s = t.folder ? t.folder->write(t.name, "", 0) : FileStatus::outside;
        if (s != FileStatus::ok && !isRefusal(s)) cannotOpenCsv(e);
        opened.refused = s != FileStatus::ok;
    } else {
        std::optional<std::vector<char>> data = readResource(e, name);
        if (!data) cannotOpenCsv(e);
        opened.bytes = std::move(*data);
        if (opened.scrambled)
            for (char& b : opened.bytes) b = static_cast<char>(b ^ csvKey);
    }
    c = std::move(opened);
}

// One field: the bytes up to a comma, LF or the end of the file (which csveof then reports).
std::string readCsvField(CsvChannel& c) {
    std::string field;
    for (;;) {
        if (c.readPos >= c.bytes.size()) {
            c.atEnd = true;
            return field;
        }
        char b = c.bytes[c.readPos++];
        if (b == ',' || b == '\n') return field;
        field += b;
    }
}

void cmdCsvread(Engine& e) {
    CsvChannel& c = openChannel(e);
    do {
        Destination d = readDestination(e);
        if (d.kind != DestinationKind::Number && d.kind != DestinationKind::Text)
            fatalScriptError(e, "エラー", "csvreadの指定が間違っています。");
        std::string field = c.writing ? std::string() : readCsvField(c);
        if (d.kind == DestinationKind::Text) {
            field.erase(std::remove(field.begin(), field.end(), '\r'), field.end());
            storeText(e, d.variable, std::move(field));
        } else {
            std::string digits;
            for (char b : field)
                if (b != ' ' && b != '\t' && b != '\r') digits += b;
            storeUnclamped(e, d.variable, static_cast<int32_t>(std::strtoll(digits.c_str(), nullptr, 10)));
        }
    } while (acceptComma(e));
    // The clamps once, after the whole list.
    applyClamps(e.vars);
}

// csvwrite value,…: one record; records are separated by CR LF.
void cmdCsvwrite(Engine& e) {
    CsvChannel& c = openChannel(e);
    std::string record = c.firstRecord ? "" : "\r\n";
    bool first = true;
    do {
        if (!first) record += ',';
        first = false;
        skipBlanks(e);
        char b = peek(e);
        if (b == '%' || b == '+' || b == '-' || (b >= '0' && b <= '9')) {
            record += std::to_string(readNumericArgument(e));
        } else if (b == '"' || b == '$') {
            record += readStringArgument(e);
        } else {
            std::string token = readToken(e);
            auto text = e.vars.strAliasIndex.find(token);
            auto number = e.vars.numAliasIndex.find(token);
            if (!token.empty() && text != e.vars.strAliasIndex.end())
                record += e.vars.strAliases[text->second].second;
            else if (!token.empty() && number != e.vars.numAliasIndex.end())
                record += std::to_string(e.vars.numAliases[number->second].second);
            else
                fatalScriptError(e, "エラー", "csvwriteの指定が間違っています。");
        }
    } while (acceptComma(e));
    if (!c.writing) return;
    c.firstRecord = false;
    // The records are kept until csvclose: the room they grow into is claimed from the memory budget.
    size_t needed = c.bytes.size() + record.size();
    if (needed > c.bytes.capacity()) {
        size_t room = std::max(needed, 2 * c.bytes.capacity());
        claimMemory(room);
        c.bytes.reserve(room);
    }
    c.bytes.insert(c.bytes.end(), record.begin(), record.end());
}

void cmdCsveof(Engine& e) {
    int32_t v = readNumberVariable(e, "csveofの第一引数は数字変数です。");
    CsvChannel& c = openChannel(e);
    storeClamped(e, v, c.atEnd ? 1 : 0);
}

void cmdCsvclose(Engine& e) { closeCsvChannel(e); }

}  // namespace

void closeCsvChannel(Engine& e) {
    CsvChannel& c = e.values.csv;
    if (c.name.empty()) return;
    if (c.writing && !c.refused) {
        std::vector<char>& out = c.bytes;  // scrambled in place: the channel is emptied below
        if (c.scrambled)
            for (char& b : out) b = static_cast<char>(b ^ csvKey);
        GameFiles& folder = c.inSaveFolder ? e.saveFiles : e.files;
        if (folder.write(c.path, out.data(), out.size()) != FileStatus::ok)
            std::fprintf(stderr, "velmora: could not write %s\n", sjisToUtf8(c.path).c_str());
    }
    c = CsvChannel{};
}

void registerFileCommands(CommandTable& t) {
    t.add("fileexist", cmdFileexist);
    t.add("readfile", cmdReadfile);
    t.add("filecreate", cmdFilecreate);
    t.add("fileremove", cmdFileremove);
    t.add("getini", cmdGetini);
    t.add("getreg", cmdGetreg);
    t.add("csvopen", cmdCsvopen);
    t.add("csvread", cmdCsvread);
    t.add("csvwrite", cmdCsvwrite);
    t.add("csveof", cmdCsveof);
    t.add("csvclose", cmdCsvclose);
}
