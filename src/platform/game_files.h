// The game folder's files as scripts name them: `\` separators, any letter case.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/file_gate.h"

class GameFiles {
public:
    void setRoot(const std::string& dir);
    const std::string& root() const { return root_; }

    // Absolute path of an existing file named relative to the game folder, found case-insensitively;
    // empty when there is none. Names that climb out of the folder ("..") are never found.
    std::string resolve(const std::string& name) const;
    bool exists(const std::string& name) const { return !resolve(name).empty(); }
    // Path where a new file of that name goes: existing folders matched case-insensitively.
    std::string pathForWriting(const std::string& name) const;
    std::optional<std::vector<char>> readAll(const std::string& name) const;
    // Forget cached folder listings (after the engine wrote files).
    void invalidate() { listings_.clear(); }

private:
    std::string findInFolder(const std::string& folder, const std::string& entry) const;
    std::string root_;
    mutable std::unordered_map<std::string, std::unordered_map<std::string, std::string>> listings_;
};

// Splits "a\b/c" into its components; false when a component is ".." or the name is absolute.
bool splitGamePath(const std::string& name, std::vector<std::string>& parts);
