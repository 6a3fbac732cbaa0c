// KPAGetFile: the archive lookup that plug-in libraries call by name from the executable.
#include <cstdint>
#include <cstring>

#include "archive/archive.h"
#include "engine/engine.h"

namespace {
// Plug-ins call back without a context argument, so the engine that loaded them is kept here.
Engine* exportEngine = nullptr;
// The path buffer a plug-in passes holds a Windows path: at most 259 bytes and the NUL.
constexpr size_t pathBufferSize = 260;
}  // namespace

void setArchiveExportEngine(Engine* e) { exportEngine = e; }

// Looks the name up in the archives only (no loose files, no plug-ins), whether archive use is on
// or not. Returns 1 with the archive's path, the data offset without prefix bytes and the unpacked
// length; 0 when not found, or when the answer does not fit the plug-in's buffers.
extern "C" __attribute__((visibility("default"))) int KPAGetFile(const char* name, char* archivePath,
                                                                  int32_t* offset, int32_t* length) {
    if (!exportEngine || !name || !archivePath || !offset || !length) return 0;
    std::optional<ArchiveEntry> hit = lookupArchiveEntry(*exportEngine, name);
    // The plug-in opens the archive itself: it gets the path of the file the gate let the lookup read.
    std::string path = hit ? exportEngine->files.pathOf(hit->archiveName) : std::string();
    if (path.empty() || path.size() >= pathBufferSize || hit->offset > INT32_MAX) return 0;
    std::memcpy(archivePath, path.c_str(), path.size() + 1);
    *offset = static_cast<int32_t>(hit->offset);
    *length = static_cast<int32_t>(hit->unpackedLength);
    return 1;
}
