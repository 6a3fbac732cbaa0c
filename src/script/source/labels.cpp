#include "script/source/labels.h"

#include <algorithm>
#include <cstring>

#include "core/find_bytes.h"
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

namespace {

// Enters the label whose name ends at pos; its statement starts after the blanks and the line feed
// that follow (pos is left there). A name met twice is the error, or, while the checker watches, one
// more finding for it (pos then stays where it was); a full table is the error.
std::optional<LabelScanError> enterLabel(const ScriptSource& s, LabelTable& t, int32_t& pos, const std::string& name,
                                         LabelScanWatch* watch) {
    // One look-up both finds a name met before and enters a new one.
    auto [at, fresh] = t.index.try_emplace(name, static_cast<int>(t.entries.size()));
    if (!fresh) {
        LabelScanError twice{pos, sj("エラー"), sj("ラベル*") + name + sj("の多重定義です。")};
        if (!watch) return twice;
        watch->duplicates.push_back(twice);
        return std::nullopt;
    }
    if (static_cast<int>(t.entries.size()) == LabelTable::capacity) {
        t.index.erase(at);
        return LabelScanError{pos, sj("エラー"), sj("ラベルが多すぎます（最大10000個）。")};
    }
    while (blank(s.byte(pos))) ++pos;
    if (s.byte(pos) == '\n') ++pos;
    t.entries.push_back({pos, name});
    return std::nullopt;
}

// The checker watches every skipped line, so its scan walks the script line by line.
std::optional<LabelScanError> scanWatchingLines(const ScriptSource& s, LabelTable& t, LabelScanWatch* watch) {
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
            if (auto err = enterLabel(s, t, pos, name, watch)) return err;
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


// The `*` and NUL bytes of the script in order: from the offsets noted while loading, else found
// in the text.
class StarsAndNuls {
public:
    explicit StarsAndNuls(const ScriptSource& s) : s_(s), next_(s.starsAndNuls.begin()) {}
    // The first at or after `from`, or the script's length.
    int32_t from(int32_t from) {
        if (!s_.starsAndNulsNoted)
            return static_cast<int32_t>(findEither(s_.at(from), s_.at(s_.length), '*', '\0') - s_.text.data());
        while (next_ != s_.starsAndNuls.end() && *next_ < from) ++next_;
        return next_ != s_.starsAndNuls.end() ? *next_ : s_.length;
    }

private:
    const ScriptSource& s_;
    std::vector<int32_t>::const_iterator next_;
};

// Whether q begins a statement: only blanks lie between it and the line feed before it, or the place
// where the last label line's name ended (`lineStart`).
bool startsStatement(const ScriptSource& s, int32_t lineStart, int32_t q) {
    int32_t i = q - 1;
    while (i >= lineStart && blank(s.byte(i))) --i;
    return i < lineStart || s.byte(i) == '\n';
}

}  // namespace

// A label is a `*` that begins a statement; a line that begins with anything else is passed whole,
// and a NUL that begins a statement ends the scan. So only the `*` and NUL bytes need a look.
std::optional<LabelScanError> scanLabelTable(const ScriptSource& s, LabelTable& t, LabelScanWatch* watch) {
    if (watch) return scanWatchingLines(s, t, watch);
    t.entries.clear();
    t.index.clear();
    StarsAndNuls stars(s);
    int32_t lineStart = 0, from = 0;
    while (from < s.length) {
        int32_t q = stars.from(from);
        if (q >= s.length) break;
        if (!startsStatement(s, lineStart, q)) {
            from = q + 1;
            continue;
        }
        if (s.byte(q) == '\0') break;
        std::string name;
        int32_t pos = q + 1;
        if (auto err = readName(s, pos, name)) return err;
        if (auto err = enterLabel(s, t, pos, name, nullptr)) return err;
        lineStart = from = pos;
    }
    return std::nullopt;
}
