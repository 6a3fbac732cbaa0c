// Resources as consumers ask for them: a loose file in the game folder first, then the archives
// (when archive use is on), then the `arc` plug-ins.
#include "archive/resources.h"

#include <sys/stat.h>

#include "archive/archive.h"
#include "engine/engine.h"
#include "platform/game_files.h"
#include "platform/memory_budget.h"

namespace {

// The loose file of that name; fatal when it is larger than a resource may be.
std::optional<std::vector<char>> readLooseFile(Engine& e, const std::string& name) {
    UniqueFd fd;
    if (e.files.open(name, fd) != FileStatus::ok) return std::nullopt;
    std::vector<char> data;
    FileStatus s = readOpenFile(fd.get(), maxResourceBytes, data);
    if (s == FileStatus::tooLarge) {
        struct stat st {};
        resourceTooLarge(e, name, fstat(fd.get(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0);
    }
    if (s != FileStatus::ok) return std::nullopt;
    return data;
}

}  // namespace

std::optional<std::vector<char>> readResource(Engine& e, const std::string& name) {
    if (auto loose = readLooseFile(e, name)) return loose;
    if (e.archives.enabled) {
        if (std::optional<ArchiveEntry> hit = lookupArchiveEntry(e, name)) {
            uint64_t tooLarge = 0;
            auto bytes = decodeArchiveEntry(e.files, *hit, e.archives.prefixLength(), &tooLarge);
            if (tooLarge) resourceTooLarge(e, name, tooLarge);
            if (!bytes) return std::nullopt;
            claimMemory(bytes->size());
            return std::vector<char>(bytes->begin(), bytes->end());
        }
    }
    std::string path = extractFromPlugins(e, name);
    if (path.empty()) return std::nullopt;
    return takeExtracted(e, path, name);
}

bool resourceExists(Engine& e, const std::string& name) {
    return e.files.exists(name) || (e.archives.enabled && lookupArchiveEntry(e, name));
}

std::string resourcePath(Engine& e, const std::string& name) {
    std::string loose = e.files.pathOf(name);
    return loose.empty() ? extractToTemp(e, name) : loose;
}
