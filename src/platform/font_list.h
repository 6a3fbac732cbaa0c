// The fonts the system knows that can show Japanese text (fontconfig).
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
// The file of the best match for a family name among the faces that cover Japanese ("" when none does).
std::string japaneseFontFile(const std::string& familyUtf8);
