// Numeric and string variables, arrays, aliases and clamp ranges.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct ArrayRecord {
    std::vector<int32_t> data;
    int32_t elementCount = 0;
    int32_t dimensionCount = 0;
    int32_t arrayNumber = 0;
    int32_t maxIndex[20] = {};
};

struct Variables {
    static constexpr int count = 4096;
    std::array<int32_t, count> num{};
    std::array<std::string, count> str;
    std::array<int32_t, count> clampMin;
    std::array<int32_t, count> clampMax;
    bool anyClamp = false;
    int32_t globalBorder = 200;
    std::vector<ArrayRecord> arrays;
    std::vector<std::pair<std::string, int32_t>> numAliases;
    std::vector<std::pair<std::string, std::string>> strAliases;
    std::unordered_map<std::string, size_t> numAliasIndex;  // name -> position in numAliases
    std::unordered_map<std::string, size_t> strAliasIndex;

    Variables() { clampMin.fill(-1); clampMax.fill(-1); }
};

struct Engine;

// Clears aliases, arrays and clamps (start-up and re-initialisation).
void resetDefinitions(Variables& v);
void clearLocalVariables(Variables& v);
void clearAllVariables(Variables& v);
void applyClamps(Variables& v);

int32_t readNumberAtom(Engine& e);
// A variable number after `%` or `$`; fatal when outside 0-4095.
int32_t checkedVariableNumber(Engine& e, int32_t n);
