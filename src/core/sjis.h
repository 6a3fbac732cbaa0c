// Shift-JIS helpers. Script text stays Shift-JIS inside the engine; UTF-8 only at the edges.
#pragma once
#include <string>
#include <string_view>

inline bool isSjisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Length in bytes of the character at s[i] (1 or 2; 1 at a lead byte before the end).
inline size_t sjisCharLength(std::string_view s, size_t i) {
    return (isSjisLead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() && s[i + 1] != 0) ? 2 : 1;
}

std::string sjisToUtf8(std::string_view sjis);
std::string utf8ToSjis(std::string_view utf8);

// Folds the bytes A-Z to a-z (names of commands, labels and files are compared this way).
inline std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A system text written in the source as UTF-8, as the engine uses it: Shift-JIS.
inline std::string sj(std::string_view utf8) { return utf8ToSjis(utf8); }
