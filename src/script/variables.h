// Numeric and string variables, arrays, aliases and clamp ranges.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct ExprOp;

struct ArrayRecord {
    static constexpr int maxDimensions = 20;
    std::vector<int32_t> data;
    int32_t elementCount = 0;
    int32_t dimensionCount = 0;
    int32_t arrayNumber = 0;
    int32_t maxIndex[maxDimensions] = {};
};

struct Variables {
    static constexpr int count = 4096;
    static constexpr int maxArrays = 4096;
    static constexpr int maxAliases = 10000;
    // More elements than this in one array is refused rather than exhausting memory.
    static constexpr int64_t maxArrayElements = 16 * 1024 * 1024;
    std::array<int32_t, count> num{};
    std::array<std::string, count> str;
    std::array<int32_t, count> clampMin;
    std::array<int32_t, count> clampMax;
    bool anyClamp = false;
    std::vector<int32_t> clamped;  // numbers with a clamp range, so a store need not walk all 4096
    int32_t globalBorder = 200;
    std::vector<ArrayRecord> arrays;
    std::unordered_map<int32_t, size_t> arrayIndex;  // array number -> position in arrays
    std::vector<std::pair<std::string, int32_t>> numAliases;
    std::vector<std::pair<std::string, std::string>> strAliases;
    std::unordered_map<std::string, size_t> numAliasIndex;  // name -> position in numAliases
    std::unordered_map<std::string, size_t> strAliasIndex;

    Variables() { clampMin.fill(-1); clampMax.fill(-1); }
};

// An array element as the script names it: `?n[i][j]…`.
struct ArrayReference {
    int32_t arrayNumber = 0;
    int32_t indexCount = 0;
    int32_t indices[ArrayRecord::maxDimensions] = {};
};

struct Engine;
struct CommandTable;

// Clears aliases, arrays and clamps (start-up and re-initialisation).
void resetDefinitions(Variables& v);
void clearLocalVariables(Variables& v);
void clearAllVariables(Variables& v);
void applyClamps(Variables& v);

int32_t readNumberAtom(Engine& e);
// The same, also appending to `ops` (when given) a program that recomputes the atom.
int32_t readNumberAtom(Engine& e, std::vector<ExprOp>* ops);
// A variable number after `%` or `$`; fatal when outside 0-4095.
int32_t checkedVariableNumber(Engine& e, int32_t n);

// Reads `n[i]…` (after the `?`). mode 0: a declaration, only the number of brackets is checked;
// mode 1: exactly one index per dimension of a declared array; mode 2: all but the last. Indices
// outside 0…max are fatal. With `ops`, appends a program that pushes the number and the indices.
ArrayReference readArrayReference(Engine& e, int mode, std::vector<ExprOp>* ops = nullptr);
// The declared array of that number, or nullptr.
const ArrayRecord* findArray(const Variables& v, int32_t arrayNumber);
// Position of the element in the array's data; -1 when the indices do not fit the declaration.
int64_t arrayElementOffset(const ArrayRecord& a, const int32_t* indices, int32_t count);
int32_t getArrayElement(Engine& e, const ArrayReference& r);
void setArrayElement(Engine& e, const ArrayReference& r, int32_t value);
// Stores into a numeric variable and applies the clamps, as the clamping commands do.
void storeClamped(Engine& e, int32_t variable, int32_t value);

void registerVariableCommands(CommandTable& t);
