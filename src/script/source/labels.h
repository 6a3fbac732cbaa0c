// Jump targets: every `*name` at the start of a line, recorded once after loading.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/name_log.h"

struct ScriptSource;

struct Label {
    int32_t offset;
    std::string name;  // lower case, without `*`
};

struct LabelTable {
    static constexpr int capacity = 10000;
    std::vector<Label> entries;
    std::unordered_map<std::string, int> index;  // name -> first entry of that name
    NameLog log;                                 // labels passed or jumped to
};

// Why a scan stopped: the caption and message of the script error (Shift-JIS) and where it lies.
struct LabelScanError {
    int32_t offset = 0;
    std::string caption, message;
};

// Fills the table from the script; a broken label (a name too long, defined twice, one label too
// many) stops the scan with the error. With `duplicates` (the script checker), a label defined again
// is recorded there instead and the scan goes on; the first definition stays in the table.
std::optional<LabelScanError> scanLabelTable(const ScriptSource& src, LabelTable& t,
                                             std::vector<LabelScanError>* duplicates = nullptr);
const Label* findLabel(const LabelTable& t, const std::string& name);
