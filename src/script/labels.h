// Jump targets: every `*name` at the start of a line, recorded once after loading.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct Engine;

struct Label {
    int32_t offset;
    std::string name;  // lower case, without `*`
};

struct LabelTable {
    static constexpr int capacity = 10000;
    std::vector<Label> entries;
    std::unordered_map<std::string, int> index;  // name -> first entry of that name
    std::unordered_set<std::string> log;         // labels passed or jumped to
};

void scanLabels(Engine& e);
std::string readLabelName(Engine& e);
void jumpToLabel(Engine& e, const std::string& name);
const Label* findLabel(const LabelTable& t, const std::string& name);
void registerLabelCommands(struct CommandTable& t);
