// Readable, stable names for the cases of parameterised tests, made from a case's script text:
//   INSTANTIATE_TEST_SUITE_P(Table, Expression, testing::Values(...),
//                            [](const auto& i) { return caseName(i.param.expression); });
// names the case "1+2*3" Table/Expression.Evaluates/1_plus_2_star_3.
#pragma once
#include <cctype>
#include <string>
#include <string_view>

// ASCII letters and digits are kept, the symbols of the script language are spelt out as words, and
// everything else (blanks, commas, quotes, Japanese text) only separates words. Long texts are cut.
inline std::string caseName(std::string_view text) {
    static constexpr struct {
        std::string_view symbol, word;
    } words[] = {
        {"==", "eqeq"}, {"!=", "ne"},    {"<>", "ltgt"},  {"<=", "le"},   {">=", "ge"},     {"&&", "andand"},
        {"=", "eq"},    {"<", "lt"},     {">", "gt"},     {"!", "not"},   {"&", "and"},     {"+", "plus"},
        {"-", "minus"}, {"*", "star"},   {"/", "slash"},  {"%", "pct"},   {"$", "str"},     {"?", "arr"},
        {"(", "open"},  {")", "close"},  {"#", "hash"},   {"@", "at"},
    };
    constexpr size_t longest = 60;
    std::string name;
    auto separate = [&] {
        if (!name.empty() && name.back() != '_') name += '_';
    };
    for (size_t i = 0; i < text.size() && name.size() < longest;) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80 && std::isalnum(c)) {
            name += static_cast<char>(c);
            ++i;
            continue;
        }
        bool spelt = false;
        for (const auto& w : words) {
            if (text.substr(i, w.symbol.size()) == w.symbol) {
                separate();
                name += w.word;
                name += '_';
                i += w.symbol.size();
                spelt = true;
                break;
            }
        }
        if (!spelt) {
            separate();
            ++i;
        }
    }
    if (name.size() > longest) name.resize(longest);
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name.empty() ? "empty" : name;
}
