// The game folder's files as scripts name them: `\` separators, any letter case. Every file goes
// through the folder's gate (platform/file_gate.h): a file the gate refuses behaves as a missing one,
// and the engine says once on standard error why it was refused.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/file_gate.h"

// The most the engine reads of one file: a resource (picture, archive entry file, INI, CSV…), and
// the script, all its files together.
constexpr size_t maxResourceBytes = size_t{1} << 30;
constexpr size_t maxScriptBytes = size_t{512} << 20;

class GameFiles {
public:
    // label names the folder in messages ("game folder", "save folder").
    explicit GameFiles(std::string label = "game folder") : folder_(std::move(label)) {}

    bool setRoot(const std::string& dir);
    const std::string& root() const { return folder_.path(); }

    // The name relative to the folder, components joined by '/', each spelled as it is on disk when
    // a case-insensitive match exists (the exact spelling first), else as given. Empty for a name
    // that is absolute or climbs out of the folder ("..").
    std::string spelling(const std::string& name) const;

    // A regular file of that name, opened for reading.
    FileStatus open(const std::string& name, UniqueFd& out) const;
    bool exists(const std::string& name) const;
    std::optional<std::vector<char>> readAll(const std::string& name, size_t limit = maxResourceBytes) const;
    // Replaces the file atomically; the folders on the way must exist.
    FileStatus write(const std::string& name, const void* data, size_t size);
    // Adds the bytes at the end of the file, created when missing (a trace that grows as a game runs).
    FileStatus append(const std::string& name, const void* data, size_t size);
    FileStatus remove(const std::string& name);
    // Makes a folder of the game when it is missing (the folders on the way must exist).
    FileStatus makeFolder(const std::string& name);
    // The entries of a folder of the game ("" is the folder itself).
    std::vector<std::string> entries(const std::string& folder) const;
    // The absolute path of an existing regular file, for what must be handed a path (plug-ins,
    // players); empty when there is none.
    std::string pathOf(const std::string& name) const;

    // The line on standard error for a refused file, once per name and reason.
    void reportRefusal(const std::string& name, FileStatus s, size_t limit = 0) const;
    // Forget cached folder listings (after something else changed the folder).
    void invalidate() { listings_.clear(); }

private:
    struct Listing {
        std::unordered_set<std::string> exact;
        std::unordered_map<std::string, std::string> folded;  // lower-case -> the first spelling met
    };
    std::string findInFolder(const std::string& folder, const std::string& entry) const;
    FileStatus checked(const std::string& name, FileStatus s, size_t limit = 0) const;

    ConfinedFolder folder_;
    mutable std::unordered_map<std::string, Listing> listings_;
    mutable std::unordered_set<std::string> reported_;
};

// Splits "a\b/c" into its components; false when a component is ".." or the name is absolute.
bool splitGamePath(const std::string& name, std::vector<std::string>& parts);
