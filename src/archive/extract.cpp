// Extraction into the temporary folder: from the archives, else from the `arc` plug-ins (the built-in
// reader of "velmunarc.dll" archives, or a plug-in library through the loader's reader).
#include <sys/stat.h>

#include "archive/archive.h"
#include "archive/format/archive_file.h"
#include "core/sjis.h"
#include "platform/game_files.h"
#include "platform/memory_budget.h"
#include "script/reader.h"
#include "engine/engine.h"

std::string lastNameComponent(const std::string& name) {
    size_t start = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (isSjisLead(c) && i + 1 < name.size()) ++i;  // a trail byte may be 0x5C
        else if (c == '\\' || c == '/') start = i + 1;
    }
    return name.substr(start);
}

namespace {

// Where an extracted file goes; empty when the component would not name a file inside the folder.
std::string tempPathFor(const Engine& e, const std::string& component) {
    if (e.tempDir.empty() || component.empty() || component == "." || component == "..") return {};
    return e.tempDir + "/" + component;
}

// The temporary folder is the engine's own, but its files still pass a gate rooted there.
ConfinedFolder temporaryFolder(const Engine& e) {
    ConfinedFolder t("temporary folder");
    t.open(e.tempDir);
    return t;
}

// Writes an extracted file at dest (a path tempPathFor gave).
bool writeExtracted(const Engine& e, const std::string& dest, const void* data, size_t size) {
    return temporaryFolder(e).write(dest.substr(e.tempDir.size() + 1), data, size) == FileStatus::ok;
}

[[noreturn]] void cannotOpen(Engine& e, const std::string& name) {
    fatalSjis(e, sj("エラー"), name + sj("が開けませんでした。"));
}

// A "velmunarc.dll" archive: count (2 bytes), data start D (4), then per entry a NUL-terminated name,
// the offset from D (4) and the length (4), big-endian, no prefix and no compression.
bool readBuiltinArc(Engine& e, const std::string& archiveName, const std::string& request,
                    const std::string& destination) {
    ArchiveFile f;
    ArchiveHeader h;
    if (!f.open(e.files, archiveName) || !readArchiveHeader(f, 0, h)) return false;
    std::string name;
    uint32_t offset = 0, length = 0;
    for (uint32_t i = 0; i < h.count; ++i) {
        if (!f.readName(name) || !f.readU32(offset) || !f.readU32(length)) return false;
        if (name != request) continue;
        if (length > maxResourceBytes) resourceTooLarge(e, request, length);
        uint64_t pos = uint64_t{h.dataStart} + offset;
        size_t size = pos < f.size() ? static_cast<size_t>(std::min<uint64_t>(length, f.size() - pos)) : 0;
        claimMemory(size);
        std::vector<char> bytes(size);
        bytes.resize(f.readAt(pos, bytes.data(), bytes.size()));
        return writeExtracted(e, destination, bytes.data(), bytes.size());
    }
    return false;
}

}  // namespace

std::string extractFromPlugins(Engine& e, const std::string& requested) {
    std::string name = normaliseResourceName(requested, false);
    for (const std::string& entry : e.archives.plugins) {
        size_t bar = entry.find('|');
        std::string archiveName = entry.substr(0, bar);
        std::string library = bar == std::string::npos ? std::string() : entry.substr(bar + 1);
        size_t sep = library.find_last_of("\\/");
        if ((sep == std::string::npos ? library : library.substr(sep + 1)) == "velmunarc.dll") {
            std::string lower = normaliseResourceName(name, true);
            std::string dest = tempPathFor(e, lastNameComponent(lower));
            if (!dest.empty() && readBuiltinArc(e, archiveName, lower, dest)) return dest;
        } else if (e.archives.libraryReader) {
            std::string dest = tempPathFor(e, lastNameComponent(name));
            if (!dest.empty() && e.archives.libraryReader(e, library, archiveName, name, dest)) return dest;
        }
    }
    return {};
}

std::string extractToTemp(Engine& e, const std::string& requested) {
    std::string name = normaliseResourceName(requested, false);
    std::optional<ArchiveEntry> hit;
    if (e.archives.enabled) hit = lookupArchiveEntry(e, name);
    if (!hit) return extractFromPlugins(e, name);
    std::string dest = tempPathFor(e, lastNameComponent(name));
    if (hit->compression == kSpb || dest.empty()) cannotOpen(e, name);
    uint64_t tooLarge = 0;
    std::optional<std::vector<uint8_t>> bytes = decodeArchiveEntry(e.files, *hit, e.archives.prefixLength(), &tooLarge);
    if (tooLarge) resourceTooLarge(e, name, tooLarge);
    if (!bytes || !writeExtracted(e, dest, bytes->data(), bytes->size())) cannotOpen(e, name);
    return dest;
}

void resourceTooLarge(Engine& e, const std::string& name, uint64_t size) {
    fatalSjis(e, sj("エラー"),
              name + sj("が大きすぎます（") + std::to_string(size) + sj("バイト、最大") +
                  std::to_string(maxResourceBytes >> 20) + sj("MB）。"));
}

std::optional<std::vector<char>> takeExtracted(Engine& e, const std::string& path, const std::string& name) {
    if (e.tempDir.empty() || path.compare(0, e.tempDir.size() + 1, e.tempDir + "/") != 0) return std::nullopt;
    std::string leaf = path.substr(e.tempDir.size() + 1);
    ConfinedFolder temp = temporaryFolder(e);
    std::vector<char> data;
    FileStatus s = temp.read(leaf, maxResourceBytes, data);
    uint64_t size = 0;
    if (s == FileStatus::tooLarge) {
        UniqueFd fd;
        struct stat st {};
        if (temp.openRegular(leaf, fd) == FileStatus::ok && fstat(fd.get(), &st) == 0) size = static_cast<uint64_t>(st.st_size);
    }
    temp.remove(leaf);
    if (s == FileStatus::tooLarge) resourceTooLarge(e, name, size);
    if (s != FileStatus::ok) return std::nullopt;
    return data;
}
