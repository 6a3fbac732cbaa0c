// libFuzzer target for the script loader and the label scan (script/source, no engine): the input
// becomes the game's script, as numbered text files or as a scrambled packed file; it is loaded, its
// first line read for options, its labels scanned and looked up, and offsets located, as an error
// report would, at places the input picks.
//
// The first byte picks the form: 0 the whole rest as 0.txt; 1 the rest cut at each 0x1E byte into
// 0.txt, 1.txt, … (an empty piece leaves its file out); 2 the same with 00.txt … 09.txt for the
// first ten; 3 velmsrc.dat; 4 velmsrc.zat (each byte scrambled with the file's key).
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "fuzz_folder.h"
#include "platform/game_files.h"
#include "script/source/labels.h"
#include "script/source/source.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "script fuzz: %s\n", what);
    std::abort();
}

std::string scrambled(const uint8_t* data, size_t size, unsigned char key) {
    std::string out(reinterpret_cast<const char*>(data), size);
    for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) ^ key);
    return out;
}

void writeGame(const FuzzFolder& folder, uint8_t form, const uint8_t* data, size_t size) {
    switch (form) {
    case 0:
        folder.put("0.txt", data, size);
        return;
    case 3:
        folder.put("velmsrc.dat", scrambled(data, size, 0xB6));
        return;
    case 4:
        folder.put("velmsrc.zat", scrambled(data, size, 0xC9));
        return;
    default: {
        size_t from = 0;
        for (int file = 0; file < 100 && from <= size; ++file) {
            size_t to = from;
            while (to < size && data[to] != 0x1E) ++to;
            if (to > from) {
                std::string name = std::to_string(file) + ".txt";
                if (form == 2 && file < 10) name = "0" + name;
                folder.put(name, data + from, to - from);
            }
            from = to + 1;
        }
    }
    }
}

bool labelCharacter(char c, bool first) {
    return (c >= 'a' && c <= 'z') || c == '_' || (!first && c >= '0' && c <= '9');
}

void checkLabels(const ScriptSource& src, const LabelTable& t) {
    if (t.entries.size() > static_cast<size_t>(LabelTable::capacity)) fail("more labels than the table holds");
    if (t.index.size() != t.entries.size()) fail("the label index and the entries disagree");
    for (const Label& l : t.entries) {
        if (l.offset < 0 || l.offset > src.length) fail("a label offset outside the script");
        if (l.name.size() > 254) fail("a label name longer than a token");
        for (size_t i = 0; i < l.name.size(); ++i)
            if (!labelCharacter(l.name[i], i == 0)) fail("a label name with a character no token has");
        if (findLabel(t, l.name) != &l) fail("a scanned label that the lookup does not find");
    }
}

void locate(const ScriptSource& src, int32_t offset) {
    int file = -1, line = -1;
    locateOffset(src, offset, file, line);
    if (file < 0 || file > 99) fail("an error located in no script file");
    if (line < 1 || line > src.length + 1) fail("an error located on no line of the script");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint8_t form = data[0] % 5;
    FuzzFolder folder;
    writeGame(folder, form, data + 1, size - 1);
    GameFiles files;
    files.setRoot(folder.dir);

    ScriptSource src;
    loadScript(src, files);
    if (src.length < 0 || src.text.size() != static_cast<size_t>(src.length) + 1 || src.text.back() != '\0')
        fail("the loaded script is not one NUL past its length");
    if (src.length == 0 || src.text[static_cast<size_t>(src.length) - 1] != '\n') fail("the script does not end in LF");
    for (int width : {640, 800}) readFirstLineOptions(src, width);

    LabelTable labels;
    if (std::optional<LabelScanError> err = scanLabelTable(src, labels)) {
        if (err->offset < 0 || err->offset > src.length) fail("a label error outside the script");
        locate(src, err->offset);
    }
    checkLabels(src, labels);
    findLabel(labels, "define");
    findLabel(labels, "START");

    // Error reports at the script's edges, the file ends and places the input picks.
    for (int32_t offset : {-1, 0, src.length - 1, src.length, src.length + 1}) locate(src, offset);
    for (int32_t end : src.fileEnds) locate(src, end + 1);
    std::minstd_rand pick(static_cast<uint32_t>(size) * 2654435761u + data[size - 1]);
    for (int k = 0; k < 8; ++k) locate(src, static_cast<int32_t>(pick() % (static_cast<uint32_t>(src.length) + 2)));
    return 0;
}
