// Jump targets: every `*name` at the start of a line, recorded once after loading.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/name_log.h"

struct ScriptSource;

struct Label {
    int32_t offset;
    std::string name;  // lower case, without `*`
};

// A name's place in the index: the hash of the name and its entry (-1: a free place).
struct LabelSlot {
    uint32_t hash = 0;
    int32_t entry = -1;
};

struct LabelTable {
    static constexpr int capacity = 10000;
    static constexpr int indexBits = 14;  // room for every label with the index at most 61 % full
    std::vector<Label> entries;
    std::vector<LabelSlot> index;  // open addressing by name, 1 << indexBits places once scanned
    NameLog log;                   // labels passed or jumped to
};

// Why a scan stopped: the caption and message of the script error (Shift-JIS) and where it lies.
struct LabelScanError {
    int32_t offset = 0;
    std::string caption, message;
};

// What the script checker takes from the scan besides the table.
struct LabelScanWatch {
    // Labels defined again: recorded here, and the scan goes on (the first definition stays).
    std::vector<LabelScanError> duplicates;
    // Each line the scan skips (or the rest of a line after its labels): its first byte and its end.
    std::function<void(int32_t from, int32_t end)> skipped;
};

// Fills the table from the script; a broken label (a name too long, defined twice, one label too
// many) stops the scan with the error. With a watch (the script checker) a label defined again does
// not stop it.
std::optional<LabelScanError> scanLabelTable(const ScriptSource& src, LabelTable& t, LabelScanWatch* watch = nullptr);
const Label* findLabel(const LabelTable& t, const std::string& name);
