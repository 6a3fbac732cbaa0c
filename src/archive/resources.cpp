// Resources as consumers ask for them: a loose file in the game folder first, then the archives
// (when archive use is on), then the `arc` plug-ins.
#include "archive/resources.h"

#include "archive/archive.h"
#include "engine/engine.h"

std::optional<std::vector<char>> readResource(Engine& e, const std::string& name) {
    if (auto loose = e.files.readAll(name)) return loose;
    if (e.archives.enabled) {
        if (std::optional<ArchiveEntry> hit = lookupArchiveEntry(e, name)) {
            auto bytes = decodeArchiveEntry(e.files, *hit, e.archives.prefixLength());
            if (!bytes) return std::nullopt;
            return std::vector<char>(bytes->begin(), bytes->end());
        }
    }
    std::string path = extractFromPlugins(e, name);
    if (path.empty()) return std::nullopt;
    return takeExtracted(e, path);
}

bool resourceExists(Engine& e, const std::string& name) {
    return e.files.exists(name) || (e.archives.enabled && lookupArchiveEntry(e, name));
}

std::string resourcePath(Engine& e, const std::string& name) {
    std::string loose = e.files.pathOf(name);
    return loose.empty() ? extractToTemp(e, name) : loose;
}
