// The whole script in memory, and the one read position every reader shares.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_gate.h"

class GameFiles;

struct ScriptSource {
    ByteBuffer text;  // Shift-JIS, lines end in LF, one NUL after `length` bytes
    int32_t length = 0;
    int32_t scriptPos = 0;
    bool fromTextFiles = false;
    int32_t fileEnds[100] = {};
    // The offset of every `*` and NUL byte in order, where a label may begin or the script end, noted
    // while the text files were read so that the label scan need not read the text again; when not
    // noted (a packed script, too many of them) the scan looks for them itself.
    std::vector<int32_t> starsAndNuls;
    bool starsAndNulsNoted = false;

    const char* at(int32_t pos) const { return text.data() + pos; }
    char byte(int32_t pos) const { return text[static_cast<size_t>(pos)]; }
};

struct FirstLineOptions {
    int screenWidth = 0, screenHeight = 0;  // 0: no mode line
    int globalBorder = -1;                  // -1: unchanged
};

// What loading found. A script larger than maxScriptBytes (the text files together, or the packed
// file) is not read: the source is left empty.
struct ScriptLoad {
    bool tooLarge = false;
    uint64_t size = 0;  // tooLarge: the bytes of the script's files
};
ScriptLoad loadScript(ScriptSource& src, const GameFiles& files);
FirstLineOptions readFirstLineOptions(const ScriptSource& src, int currentWidth);
// File number and 1-based line of an offset, as the error report counts them.
void locateOffset(const ScriptSource& src, int32_t offset, int& file, int& line);
// "%d.txt" when that file exists, else "0%d.txt".
std::string scriptFileName(const GameFiles& files, int file);

// Tests only: the size of the pieces the text files are read in (0: the usual size).
void setScriptPieceBytes(size_t bytes);
