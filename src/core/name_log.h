// A set of names that remembers the order they were first added in: the file log and the label log,
// which the engine asks whether a name is in and writes out in the order the player met them.
#pragma once
#include <string>
#include <unordered_set>
#include <vector>

struct NameLog {
    std::vector<std::string> entries;  // in the order first added
    std::unordered_set<std::string> index;

    // False when the name is there already.
    bool insert(const std::string& name) {
        if (!index.insert(name).second) return false;
        entries.push_back(name);
        return true;
    }
    size_t count(const std::string& name) const { return index.count(name); }
    void clear() {
        entries.clear();
        index.clear();
    }
};
