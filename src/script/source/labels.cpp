#include "script/source/labels.h"

#include <cstring>

#include "core/sjis.h"
#include "script/source/source.h"

const Label* findLabel(const LabelTable& t, const std::string& name) {
    auto it = t.index.find(lowerAscii(name));
    return it == t.index.end() ? nullptr : &t.entries[static_cast<size_t>(it->second)];
}

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// The name after `*`, read as the command reader reads a token: letters, digits after the first
// character and `_`, folded to lower case, blanks around it skipped.
std::optional<LabelScanError> readName(const ScriptSource& s, int32_t& pos, std::string& name) {
    while (blank(s.byte(pos))) ++pos;
    for (;;) {
        char c = s.byte(pos);
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        bool ok = (c >= 'a' && c <= 'z') || c == '_' || (c >= '0' && c <= '9' && !name.empty());
        if (!ok) break;
        name += c;
        ++pos;
        if (name.size() == 255) return LabelScanError{pos, sj("命令エラー"), sj("長すぎるトークンです:") + name};
    }
    while (blank(s.byte(pos))) ++pos;
    return std::nullopt;
}

}  // namespace

std::optional<LabelScanError> scanLabelTable(const ScriptSource& s, LabelTable& t, LabelScanWatch* watch) {
    t.entries.clear();
    t.index.clear();
    int32_t pos = 0;
    while (pos < s.length) {
        char c = s.byte(pos);
        if (c == '\0') break;
        if (c == ' ' || c == '\t' || c == '\n') {
            ++pos;
        } else if (c == '*') {
            std::string name;
            ++pos;
            if (auto err = readName(s, pos, name)) return err;
            if (t.index.count(name)) {
                LabelScanError twice{pos, sj("エラー"), sj("ラベル*") + name + sj("の多重定義です。")};
                if (!watch) return twice;
                watch->duplicates.push_back(twice);
                continue;
            }
            if (static_cast<int>(t.entries.size()) == LabelTable::capacity)
                return LabelScanError{pos, sj("エラー"), sj("ラベルが多すぎます（最大10000個）。")};
            while (blank(s.byte(pos))) ++pos;
            if (s.byte(pos) == '\n') ++pos;
            t.index.emplace(name, static_cast<int>(t.entries.size()));
            t.entries.push_back({pos, name});
        } else {
            // Anything else skips the line.
            const char* from = s.at(pos);
            const void* lf = std::memchr(from, '\n', static_cast<size_t>(s.length - pos));
            int32_t end = lf ? static_cast<int32_t>(static_cast<const char*>(lf) - s.text.data()) : s.length;
            if (watch && watch->skipped) watch->skipped(pos, end);
            pos = end;
        }
    }
    return std::nullopt;
}
