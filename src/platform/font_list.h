// The font families the system knows that can show Japanese text (fontconfig).
#pragma once
#include <string>
#include <vector>

struct FontFamily {
    std::string name;  // UTF-8; the Japanese name when the family has one
    bool fixedPitch = false;
    bool trueType = false;
};

// Sorted by name, each family once.
std::vector<FontFamily> japaneseFontFamilies();
// The file of the best match for a family name ("" when fontconfig finds nothing).
std::string fontFileFor(const std::string& familyUtf8);
