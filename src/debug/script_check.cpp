// The script checker. Two walks over the statements: the first runs the declarations the readers
// depend on (aliases, arrays, user commands, archive settings) with the engine's own commands; the
// second reads every statement with the engine's readers and checks what it names.
#include "debug/script_check.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "archive/archive.h"
#include "archive/resources.h"
#include "core/sjis.h"
#include "engine/engine.h"
#include "script/dispatch.h"
#include "script/labels.h"
#include "script/reader.h"
#include "script/source/line_index.h"

namespace {

// Commands whose file names are written, or only tested for existence: a missing file is expected.
const std::unordered_set<std::string> namesNoResource = {
    "savescreenshot", "savescreenshot2", "bw2a", "bw2a2", "bw2a3", "bmpcut", "chainbmp", "createdummy",
    "font2bmp", "csvopen", "csvwrite", "filecreate", "fileremove", "fileexist", "savegame2", "savedir",
    "chkcdfile", "chkcdfile_ex", "readfile", "getini", "getreg", "mesbox", "yesnobox", "okcancelbox",
    "caption", "versionstr", "savename", "insertmenu", "dllfont", "exec_dll", "winexec", "shell", "spi",
    "arc", "soundpressplgin", "setlayer",
};

// Declarations the readers of later statements depend on: run before the second walk.
const std::unordered_set<std::string> declarations = {
    "numalias", "stralias", "dim", "defsub", "kpa", "kp2", "kp3", "kpadir", "addkpadir",
};

struct Extension {
    const char* suffix;
    const char* kind;
};
const Extension resourceKinds[] = {
    {".bmp", "picture"}, {".jpg", "picture"}, {".jpeg", "picture"}, {".png", "picture"},
    {".wav", "sound"},   {".ogg", "sound"},   {".mp3", "sound"},    {".mid", "sound"},
    {".midi", "sound"},  {".mpg", "movie"},   {".mpeg", "movie"},   {".avi", "movie"},
};

bool isLetter(char c) {
    char l = static_cast<char>(c | 0x20);
    return (l >= 'a' && l <= 'z') || c == '_';
}
// A quick hash of a line from its length and three words of it (its start, middle and end): lines
// that share them only cost a comparison, as every hit is compared byte for byte.
uint64_t lineHash(std::string_view l) {
    auto word = [&](size_t at) {
        uint64_t w = 0;
        std::memcpy(&w, l.data() + at, std::min<size_t>(8, l.size() - at));
        return w;
    };
    uint64_t h = l.size() * 0x9E3779B97F4A7C15ull;
    if (l.empty()) return h;
    for (size_t at : {size_t{0}, l.size() / 2, l.size() > 8 ? l.size() - 8 : 0}) h = (h ^ word(at)) * 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 31);
}

bool startsDeclaration(char c) {
    char l = static_cast<char>(c | 0x20);
    return l == 'n' || l == 's' || l == 'd' || l == 'k' || l == 'a';
}
bool statementEnd(char c) { return c == '\n' || c == ':' || c == ';' || c == '\0'; }

// The text of a script error's message: the box text up to the blank line before its place.
std::string messageOf(const ScriptError& err) {
    std::string m = err.text.substr(0, err.text.find("\n\n"));
    return sjisToUtf8(err.caption) + ": " + sjisToUtf8(m);
}

// Errors that come from the values variables happen to hold, which a check without running cannot know.
bool dependsOnValues(const ScriptError& err) {
    return err.caption == sj("０除算エラー") || err.text.rfind(sj("配列の添字が宣言された範囲"), 0) == 0 ||
           err.text.rfind(sj("変数番号"), 0) == 0;
}

class Checker {
public:
    Checker(Engine& engine, CheckReport& r) : e(engine), s(engine.src), report(r) {}

    void run();

private:
    void find(int32_t offset, std::string message, bool note = false);
    void skipLine(int32_t& pos);
    void checkWalk();
    void step(int32_t& pos);
    void command(int32_t& pos);
    void arguments(const std::string& name);
    void condition();
    void label(const std::string& name, const std::string& command);
    void literal(const std::string& text, const std::string& command, int32_t at);
    void checkFirstLine();
    void scanLines();
    void noteLine(int32_t from, int32_t end);

    Engine& e;
    ScriptSource& s;
    CheckReport& report;
    LineIndex lines;
    struct LineSpan {
        int32_t start, end;  // the line without its LF
        bool text;           // a text line (not a command, label or separator)
    };
    std::vector<LineSpan> lines_;  // every line that is not empty or a comment
    bool inDefine = false;
    std::unordered_map<std::string, bool> found;  // resource names looked up so far
};

void Checker::find(int32_t offset, std::string message, bool note) {
    CheckFinding f;
    f.message = std::move(message);
    f.note = note;
    f.offset = offset;
    prepareLineIndex(lines, s);  // built at the first finding: a clean script never needs it
    if (s.fromTextFiles) {
        int file = 0;
        locateIndexed(lines, s, offset, file, f.line);
        f.file = scriptFileName(e.files, file);
    } else {
        f.file = e.files.exists("velmsrc.zat") ? "velmsrc.zat" : "velmsrc.dat";
        f.line = static_cast<int>(std::lower_bound(lines.lineFeeds.begin(), lines.lineFeeds.end(), offset) -
                                  lines.lineFeeds.begin()) + 1;
    }
    report.findings.push_back(std::move(f));
}

void Checker::skipLine(int32_t& pos) {
    const void* lf = std::memchr(s.at(pos), '\n', static_cast<size_t>(s.length - pos));
    pos = lf ? static_cast<int32_t>(static_cast<const char*>(lf) - s.text.data()) : s.length;
}

void Checker::checkFirstLine() {
    FirstLineOptions o = readFirstLineOptions(s, 640);
    if (o.screenWidth)
        find(0, "note: the first line sets the screen to " + std::to_string(o.screenWidth) + "x" +
                    std::to_string(o.screenHeight), true);
    if (o.globalBorder >= 0)
        find(0, "note: the first line makes variables from " + std::to_string(o.globalBorder) + " on global", true);
}

// The engine's label scan, which also hands over every line it skips: each is noted for the second
// walk, and the declarations among them are run, each by the engine's own command.
void Checker::scanLines() {
    LabelScanWatch watch;
    lines_.reserve(static_cast<size_t>(s.length) / 32);  // lines are seldom shorter
    watch.skipped = [this](int32_t from, int32_t end) { noteLine(from, end); };
    if (auto err = scanLabelTable(s, e.labels, &watch)) find(err->offset, messageOf({err->caption, err->message}));
    for (const LabelScanError& d : watch.duplicates) {
        // The name is the one between "ラベル*" and "の多重定義です。" of the engine's message.
        std::string name = d.message.substr(sj("ラベル*").size());
        name.resize(name.size() - sj("の多重定義です。").size());
        const Label* first = findLabel(e.labels, name);
        int file = 0, line = 0;
        prepareLineIndex(lines, s);
        locateIndexed(lines, s, first->offset - 1, file, line);
        find(d.offset, "the label *" + sjisToUtf8(name) + " is defined again (first in " +
                           scriptFileName(e.files, file) + " line " + std::to_string(line) +
                           "): the engine stops at start-up");
    }
    report.labels = static_cast<int>(e.labels.entries.size());
}

void Checker::noteLine(int32_t pos, int32_t end) {
    char c = s.byte(pos);
    if (c == ';') return;
    lines_.push_back({pos, end, !isLetter(c) && c != ':' && c != '~'});
    // Only names that begin as a declaration does are read; one declaration may follow another.
    while (startsDeclaration(c)) {
        s.scriptPos = pos;
        try {
            std::string name = readToken(e);
            if (!declarations.count(name)) return;
            if (CommandFn fn = e.commands.find(name)) fn(e);
        } catch (const ScriptError& err) {
            find(s.scriptPos, messageOf(err));
            return;
        }
        if (s.scriptPos <= pos || s.byte(s.scriptPos) != ':') return;
        pos = s.scriptPos + 1;
        while (isBlank(s.byte(pos))) ++pos;
        c = s.byte(pos);
    }
}

void Checker::label(const std::string& name, const std::string& command) {
    if (findLabel(e.labels, name)) return;  // which folds the name's case
    find(s.scriptPos, command + ": the label *" + sjisToUtf8(name) + " does not exist");
}

void Checker::literal(const std::string& text, const std::string& command, int32_t at) {
    if (namesNoResource.count(command)) return;
    // An image tag: filters in <…>, then `:` and the attributes up to `;`, then the file.
    std::string name = text;
    size_t colon = name.find(':'), semicolon = name.find(';');
    if (colon != std::string::npos && (colon == 0 || name[0] == '<')) {
        if (semicolon == std::string::npos || semicolon < colon) return;
        name = name.substr(semicolon + 1);
    }
    std::string lower = lowerAscii(name);
    for (const Extension& x : resourceKinds) {
        size_t n = std::strlen(x.suffix);
        if (lower.size() <= n || lower.compare(lower.size() - n, n, x.suffix) != 0) continue;
        auto [it, fresh] = found.try_emplace(name, false);
        if (fresh) it->second = resourceExists(e, name);
        if (!it->second)
            find(at, command + ": the " + x.kind + " \"" + sjisToUtf8(name) +
                                  "\" is neither a file of the game nor in its archives");
        return;
    }
}

// `if` and `notif`: tests joined by `&`, read as the engine reads them.
void Checker::condition() {
    for (;;) {
        skipBlanks(e);
        char c = peek(e);
        if (c == 'f' || c == 'l') {
            std::string word = readToken(e);
            if (word == "fchk") readStringArgument(e);
            else if (word == "lchk") label(readLabelName(e), "lchk");
            else fatalScriptError(e, "エラー", "if条件式が間違っています。");
        } else {
            bool text = c == '"' || c == '$';
            if (text) readStringArgument(e);
            else readNumericArgument(e);
            skipBlanks(e);
            char a = peek(e), b = s.byte(s.scriptPos + 1);
            int length = (a == '=' || a == '<' || a == '>') ? ((b == '=' || (a == '<' && b == '>')) ? 2 : 1)
                         : (a == '!' && b == '=') ? 2 : 0;
            if (length == 0) fatalScriptError(e, "エラー", "if条件式が間違っています。");
            s.scriptPos += length;
            if (text) readStringArgument(e);
            else readNumericArgument(e);
        }
        skipBlanks(e);
        if (peek(e) != '&') return;
        ++s.scriptPos;
        if (peek(e) == '&') ++s.scriptPos;
    }
}

// Any command's arguments, each read by the reader its first byte calls for; labels and literal
// file names are checked as they pass.
void Checker::arguments(const std::string& name) {
    for (;;) {
        skipBlanks(e);
        char c = peek(e);
        if (statementEnd(c)) return;
        if (c == '*') {
            label(readLabelName(e), name);
        } else if (c == '"' || c == '$') {
            bool plain = c == '"';
            int32_t at = s.scriptPos;
            std::string text = readStringArgument(e);
            if (plain && std::find(s.at(at + 1), s.at(s.scriptPos), '+') == s.at(s.scriptPos)) literal(text, name, at);
        } else if (c == '#') {
            readColourArgument(e);
        } else if (isLetter(c)) {
            readToken(e);  // a keyword of the command, or an alias
        } else if (c == '%' || c == '?' || c == '-' || c == '[' || c == '(' || (c >= '0' && c <= '9')) {
            readNumericArgument(e);
        } else {
            ++s.scriptPos;  // a byte of the command's own syntax
        }
        skipBlanks(e);
        if (peek(e) == ',') ++s.scriptPos;
        else if (statementEnd(peek(e))) return;
    }
}

void Checker::command(int32_t& pos) {
    s.scriptPos = pos;
    ++report.commands;
    std::string read = readToken(e);
    std::string name = (!read.empty() && read[0] == '_') ? read.substr(1) : read;
    if (name.empty()) {
        find(pos, "unknown command \"" + read + "\"");
        return skipLine(pos);
    }
    bool user = read[0] != '_' && std::find(e.exec.userCommands.begin(), e.exec.userCommands.end(), read) !=
                                      e.exec.userCommands.end();
    if (!user && !e.commands.find(name)) {
        if (const char* family = catalogueFamily(name)) {
            find(pos, "the command \"" + name + "\" (" + std::string(family) + ") is not built into this engine yet");
        } else if (name[0] == 'v' || name.compare(0, 2, "dv") == 0 || name.compare(0, 2, "mv") == 0) {
            bool mp3 = name[0] == 'm';
            std::string file = "voice\\" + name.substr(name[0] == 'v' ? 1 : 2) + (mp3 ? ".mp3" : ".wav");
            literal(file, name, pos);
        } else {
            find(pos, "unknown command \"" + read + "\"");
        }
    }
    if (name == "game") inDefine = false;
    if (name == "if" || name == "notif") {
        condition();
        pos = s.scriptPos;  // the statements after the condition are read as statements
        return;
    }
    if (name == "defsub") {
        std::string sub = readToken(e);
        if (!findLabel(e.labels, sub)) find(pos, "defsub: the user command " + sub + " has no label *" + sub);
    }
    arguments(name);
    pos = s.scriptPos;
}

// One statement, label, comment or text line at pos.
void Checker::step(int32_t& pos) {
    char c = s.byte(pos);
    try {
        if (c == ' ' || c == '\t' || c == '\n' || c == ':' || c == '~') {
            ++pos;
        } else if (c == ';') {
            skipLine(pos);
        } else if (c == '*') {
            s.scriptPos = pos;
            std::string name = lowerAscii(readLabelName(e));
            if (name == "define") inDefine = true;
            else if (name == "start") inDefine = false;
            pos = s.scriptPos > pos ? s.scriptPos : pos + 1;
        } else if (isLetter(c)) {
            command(pos);
        } else {
            if (inDefine) find(pos, "text in the definition section (the engine stops when it meets it)");
            skipLine(pos);
        }
    } catch (const ScriptError& err) {
        if (!dependsOnValues(err)) find(s.scriptPos, messageOf(err));
        skipLine(pos);
    }
}

// Games repeat many command lines word for word; what a line names is checked against tables that no
// longer change, so a line found clean once is clean wherever it appears again. The lines found clean
// are remembered in a table of fixed size, a newer line taking the place of an older one.
void Checker::checkWalk() {
    struct CleanLine {
        uint64_t hash = 0;
        int32_t start = -1, length = 0;
        int commands = 0;
    };
    constexpr size_t slots = size_t{1} << 16;
    std::vector<CleanLine> clean(slots);
    // The definition section: from its label to `game` (or the label start).
    const Label* defineLabel = findLabel(e.labels, "define");
    const Label* startLabel = findLabel(e.labels, "start");
    bool defineMet = !defineLabel;
    bool startMet = !startLabel || (defineLabel && startLabel->offset < defineLabel->offset);
    int32_t pos = 0;
    for (const LineSpan& l : lines_) {
        if (l.start < pos) continue;  // read already, by a statement that ran past its line
        if (!defineMet && l.start >= defineLabel->offset) inDefine = defineMet = true;
        if (!startMet && l.start >= startLabel->offset) {
            inDefine = false;
            startMet = true;
        }
        if (l.text) {
            if (inDefine) find(l.start, "text in the definition section (the engine stops when it meets it)");
            continue;
        }
        std::string_view line(s.at(l.start), static_cast<size_t>(l.end - l.start));
        size_t hash = lineHash(line);
        CleanLine& slot = clean[hash & (slots - 1)];
        if (slot.hash == hash && slot.length == l.end - l.start &&
            std::memcmp(s.at(slot.start), line.data(), line.size()) == 0) {
            report.commands += slot.commands;
            pos = l.end;
            continue;
        }
        size_t findings = report.findings.size();
        int commands = report.commands;
        bool define = inDefine;
        pos = l.start;
        while (pos < l.end) step(pos);
        if (pos == l.end && report.findings.size() == findings && inDefine == define)
            slot = {hash, l.start, l.end - l.start, report.commands - commands};
    }
}

void Checker::run() {
    ScriptLoad load = loadScript(s, e.files);
    if (load.tooLarge) {
        find(0, "the script is " + std::to_string(load.size) + " bytes, more than the engine reads (" +
                    std::to_string(maxScriptBytes) + ")");
        return;
    }
    if (s.length <= 100 && std::all_of(s.text.begin(), s.text.begin() + s.length, [](char c) { return c == '\n'; })) {
        find(0, "no script: neither 0.txt … 99.txt nor velmsrc.dat or velmsrc.zat");
        return;
    }
    // Each statement is read once: remembering how would cost more than it saves.
    e.decoded.disabled = true;
    checkFirstLine();
    scanLines();
    buildArchiveIndex(e);
    checkWalk();
}

}  // namespace

int CheckReport::problems() const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(), [](const CheckFinding& f) { return !f.note; }));
}

CheckReport checkGame(Engine& e) {
    CheckReport r;
    Checker(e, r).run();
    std::stable_sort(r.findings.begin(), r.findings.end(), [](const CheckFinding& a, const CheckFinding& b) {
        if (a.note != b.note) return a.note;
        return a.offset < b.offset;
    });
    return r;
}

std::string formatFinding(const CheckFinding& f) { return f.file + ":" + std::to_string(f.line) + ": " + f.message; }
