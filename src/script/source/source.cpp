#include "script/source/source.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/find_bytes.h"
#include "platform/game_files.h"
#include "platform/memory_budget.h"

namespace {

// The text files are read in pieces small enough to stay in the processor's cache from the read to
// the pass over them (text mode, noting the `*` and NUL bytes).
constexpr size_t usualPieceBytes = size_t{128} << 10;
size_t pieceBytes = usualPieceBytes;

// Text mode (see toTextModeInPlace) for a text file as its pieces arrive at the end of the script:
// the bytes from `done` on are new, but for a CR held back from the piece before (whether it goes
// depends on the byte after it).
struct TextFileReading {
    ScriptSource& src;
    size_t done;
    size_t mostStarsAndNuls;  // past that many the label scan looks for them itself
    bool ended = false;  // a 0x1A ended the file: the rest is read but dropped

    void operator()(ByteBuffer& text, bool last) {
        if (ended) {
            text.resize(done);
            return;
        }
        size_t size = text.size() - done;
        size_t take = !last && size && text.back() == '\r' ? size - 1 : size;
        std::vector<int32_t>* notes = src.starsAndNulsNoted ? &src.starsAndNuls : nullptr;
        TextMode folded = toTextModeInPlace(text.data() + done, take, notes, static_cast<int32_t>(done));
        if (notes && notes->size() > mostStarsAndNuls) {  // the label scan looks for them itself
            src.starsAndNuls = {};
            src.starsAndNulsNoted = false;
        }
        done += folded.size;
        ended = folded.ended;
        if (take < size && !ended) text[done] = '\r';
        text.resize(take < size && !ended ? done + 1 : done);
    }
};

// Numbered file i: "%d.txt", else (below 10) "0%d.txt"; a file the gate refuses counts as missing.
UniqueFd openNumberedFile(const GameFiles& files, int i, std::string& name) {
    UniqueFd fd;
    name = std::to_string(i) + ".txt";
    if (files.open(name, fd) != FileStatus::ok && i < 10) {
        name = "0" + name;
        files.open(name, fd);
    }
    return fd;
}

ScriptLoad loadTextFiles(ScriptSource& src, const GameFiles& files) {
    src.fromTextFiles = true;
    src.text.clear();
    UniqueFd fds[100];
    std::string names[100];
    uint64_t total = 0;
    for (int i = 0; i < 100; ++i) {
        fds[i] = openNumberedFile(files, i, names[i]);
        struct stat st {};
        if (fds[i] && fstat(fds[i].get(), &st) == 0) total += static_cast<uint64_t>(st.st_size);
    }
    if (total > maxScriptBytes) return {true, total};
    claimMemory(static_cast<size_t>(total) + 110);
    src.text.reserve(static_cast<size_t>(total) + 110);
    src.starsAndNulsNoted = true;
    for (int i = 0; i < 100; ++i) {
        // The script is bounded as a whole: a file that would take it past the bound is refused.
        size_t room = maxScriptBytes - std::min(src.text.size(), maxScriptBytes);
        size_t noted = src.starsAndNuls.size();
        TextFileReading reading{src, src.text.size(), static_cast<size_t>(total / 64) + 64};
        FileStatus s = fds[i] ? appendOpenFileInPieces(fds[i].get(), room, src.text, pieceBytes, std::ref(reading))
                              : FileStatus::missing;
        if (s != FileStatus::ok && src.starsAndNulsNoted) src.starsAndNuls.resize(noted);  // the file is not read
        if (isRefusal(s)) files.reportRefusal(names[i], s, maxScriptBytes);
        fds[i].reset();
        src.fileEnds[i] = static_cast<int32_t>(src.text.size());
        src.text.push_back('\n');
    }
    return {};
}

ScriptLoad loadPackedFile(ScriptSource& src, const GameFiles& files, const char* name, unsigned char key) {
    src.fromTextFiles = false;
    std::fill(std::begin(src.fileEnds), std::end(src.fileEnds), 0);
    src.fileEnds[99] = 0xFFFFFF;
    src.text.clear();
    UniqueFd fd;
    FileStatus s = files.open(name, fd);
    struct stat st {};
    if (s == FileStatus::ok && fstat(fd.get(), &st) == 0 && static_cast<uint64_t>(st.st_size) <= maxScriptBytes) {
        claimMemory(static_cast<size_t>(st.st_size) + 2);
        src.text.reserve(static_cast<size_t>(st.st_size) + 2);
    }
    if (s == FileStatus::ok) s = appendOpenFile(fd.get(), maxScriptBytes, src.text);
    if (s == FileStatus::tooLarge) return {true, fstat(fd.get(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0};
    for (char& c : src.text) c = static_cast<char>(static_cast<unsigned char>(c) ^ key);
    src.text.push_back('\n');
    return {};
}

}  // namespace

ScriptLoad loadScript(ScriptSource& src, const GameFiles& files) {
    std::fill(std::begin(src.fileEnds), std::end(src.fileEnds), 0);
    src.starsAndNuls.clear();
    src.starsAndNulsNoted = false;  // the text files' reading notes them
    ScriptLoad load;
    if (files.exists("0.txt") || files.exists("00.txt"))
        load = loadTextFiles(src, files);
    else if (files.exists("velmsrc.zat"))
        load = loadPackedFile(src, files, "velmsrc.zat", 0xC9);
    else if (files.exists("velmsrc.dat"))
        load = loadPackedFile(src, files, "velmsrc.dat", 0xB6);
    else
        load = loadTextFiles(src, files);
    if (load.tooLarge) {
        src.text.assign(1, '\n');
        std::fill(std::begin(src.fileEnds), std::end(src.fileEnds), 0);
    }
    src.length = static_cast<int32_t>(src.text.size());
    src.text.push_back('\0');
    src.scriptPos = 0;
    return load;
}

FirstLineOptions readFirstLineOptions(const ScriptSource& src, int currentWidth) {
    FirstLineOptions o;
    const char* t = src.text.data();
    auto starts = [&](const char* s, size_t at = 0) {
        size_t n = std::strlen(s);
        return static_cast<size_t>(src.length) >= at + n && std::memcmp(t + at, s, n) == 0;
    };
    if (starts(";mode800")) { o.screenWidth = 800; o.screenHeight = 600; }
    else if (starts(";mode400")) { o.screenWidth = 400; o.screenHeight = 300; }
    else if (starts(";mode320")) { o.screenWidth = 320; o.screenHeight = 240; }
    int width = o.screenWidth ? o.screenWidth : currentWidth;
    if (starts(";value"))
        o.globalBorder = std::atoi(t + 6);
    else if (o.screenWidth && width != 640 && starts(",value", 8))
        o.globalBorder = std::atoi(t + 14);
    return o;
}

void locateOffset(const ScriptSource& src, int32_t offset, int& file, int& line) {
    int f = 0;
    int lines = 0, linesAtFileStart = 0;
    const char* t = src.text.data();
    for (int32_t j = 0; j < offset && j < src.length; ++j) {
        if (f < 99 && j > src.fileEnds[f]) {
            ++f;
            linesAtFileStart = lines;
        }
        if (t[j] == '\n') ++lines;
    }
    file = f;
    line = lines - linesAtFileStart + 1;
}

std::string scriptFileName(const GameFiles& files, int file) {
    std::string name = std::to_string(file) + ".txt";
    return files.exists(name) ? name : "0" + name;
}

void setScriptPieceBytes(size_t bytes) { pieceBytes = bytes ? bytes : usualPieceBytes; }
