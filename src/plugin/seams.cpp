// What the other subsystems ask of plug-in libraries: effect 99's transition library, the `spi`
// picture decoders, the `arc` archive readers and the sound-press libraries.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archive/archive.h"
#include "core/bytes.h"
#include "graphics/graphics.h"
#include "platform/memory_budget.h"
#include "plugin/plugin.h"
#include "script/reader.h"

namespace {

bool regularFileAt(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string lowerExtension(const std::string& name) {
    size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// Effect 99: the library named before the mask's first '/' runs the whole transition.
void runEffectLibrary(Engine& e, const Rect& area, const std::string& mask, int32_t duration) {
    std::string library, parameter;
    splitLibraryParameter(mask, library, parameter);
    auto entry = reinterpret_cast<VelmEffectEntry>(pluginEntry(e, library, "Effect"));
    if (!entry) {
        if (pluginRefused(e, library)) return;  // the player did not allow plug-ins: the scene shows at once
        fatalScriptError(e, "エラー", "エフェクトに指定したDLLが不正です");
    }
    const VelmArea a{area.left, area.top, area.right, area.bottom};
    callPlugin(e, [&] {
        VelmSurface* window = windowContext(e);
        VelmSurface* display = displayContext(e);
        VelmSurface* scene = sceneContext(e);
        return entry(window, display, scene, display->pixels, scene->pixels, &a, parameter.c_str(), duration);
    });
}

// The picture a decoder handed back: a bitmap information header with its palette, and the rows.
// The header is checked before anything is copied; the rows are trusted to be as large as it says.
bool pictureFromBlocks(const uint8_t* info, const uint8_t* rows, Surface& out) {
    if (!info || !rows) return false;
    uint32_t size = le32(info);
    int32_t width = static_cast<int32_t>(le32(info + 4)), height = static_cast<int32_t>(le32(info + 8));
    int bits = le16(info + 14);
    uint32_t compression = le32(info + 16), coloursUsed = le32(info + 32);
    bool topDown = height < 0;
    if (topDown) height = -height;
    if (size < 40 || size > 1024 || compression != 0 || width <= 0 || width > 32767 || height <= 0 || height > 32767)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
    claimMemory(static_cast<size_t>(Surface::strideFor(width, bits)) * static_cast<size_t>(height));
    out.create(width, height, bits);
    size_t colours = out.palette.size();
    if (coloursUsed > 0 && coloursUsed < colours) colours = coloursUsed;
    for (size_t i = 0; i < colours; ++i) out.palette[i] = le32(info + size + i * 4) & 0xFFFFFF;
    size_t stride = static_cast<size_t>(out.stride);
    for (int y = 0; y < height; ++y)
        std::memcpy(out.pixels.data() + static_cast<size_t>(topDown ? height - 1 - y : y) * stride, rows + y * stride,
                    stride);
    return true;
}

// `spi`: the first decoder registered for the name's extension. A loose file is handed over by its
// path, an archive entry as bytes.
bool decodeWithLibrary(Engine& e, ImageSurface& s, const std::string& name, const std::vector<char>& bytes) {
    std::string ext = lowerExtension(name);
    for (const std::string& registered : e.gfx.imagePlugins) {
        size_t bar = registered.find('|');
        if (bar == std::string::npos || registered.substr(bar + 1) != ext) continue;
        auto entry = reinterpret_cast<VelmGetPictureEntry>(pluginEntry(e, registered.substr(0, bar), "GetPicture"));
        if (!entry) return false;
        std::string path = e.files.pathOf(name);
        void* info = nullptr;
        void* rows = nullptr;
        int result = callPlugin(e, [&] {
            return path.empty() ? entry(bytes.data(), static_cast<long>(bytes.size()), 1, &info, &rows, nullptr, 0)
                                : entry(path.c_str(), 0, 0, &info, &rows, nullptr, 0);
        });
        bool ok = false;
        try {
            ok = result == 0 && pictureFromBlocks(static_cast<uint8_t*>(info), static_cast<uint8_t*>(rows), s.dib);
        } catch (...) {
            std::free(info);
            std::free(rows);
            throw;
        }
        std::free(info);
        std::free(rows);
        if (!ok) s.dib.release();
        return ok;
    }
    return false;
}

// `arc`: asks the library whether the archive holds the name, then has it write the file into the
// temporary folder; delivered when the file is there afterwards.
bool readWithLibrary(Engine& e, const std::string& library, const std::string& archiveName, const std::string& name,
                     const std::string& destination) {
    auto info = reinterpret_cast<VelmGetFileInfoEntry>(pluginEntry(e, library, "GetFileInfo"));
    auto get = reinterpret_cast<VelmGetFileEntry>(pluginEntry(e, library, "GetFile"));
    std::string archive = e.files.pathOf(archiveName);
    if (!info || !get || archive.empty()) return false;
    unsigned char record[VELM_FILE_INFO_SIZE] = {};
    if (callPlugin(e, [&] { return info(archive.c_str(), 0, name.c_str(), 0x80, record); }) != 0) return false;
    int32_t handle = static_cast<int32_t>(le32(record + 8));
    if (handle == 0) return false;
    std::remove(destination.c_str());  // only what the library writes now counts
    std::string folder = e.tempDir + "/";
    if (callPlugin(e, [&] { return get(archive.c_str(), handle, folder.c_str(), 0, nullptr, 0); }) != 0) return false;
    return regularFileAt(destination);
}

// Sound-press libraries: the first one registered for the extension unpacks the sound into the
// temporary folder ("Velmtmp.mid" for MIDI, "Velmtmp.wav" otherwise); its bytes are played.
std::optional<std::vector<char>> expandWithLibrary(Engine& e, const std::string& name, const std::string& ext,
                                                   bool midi) {
    for (const std::string& registered : e.sound.music.soundPressPlugins) {
        size_t bar = registered.find('|');
        if (bar == std::string::npos || registered.substr(0, bar) != ext) continue;
        auto entry = reinterpret_cast<VelmExpandEntry>(pluginEntry(e, registered.substr(bar + 1), "expand"));
        if (!entry || e.tempDir.empty()) return std::nullopt;
        std::string source = e.files.pathOf(name), extracted;
        if (source.empty()) source = extracted = extractToTemp(e, name);
        if (source.empty()) return std::nullopt;
        std::string destination = e.tempDir + (midi ? "/Velmtmp.mid" : "/Velmtmp.wav");
        std::remove(destination.c_str());
        callPlugin(e, [&] { return entry(source.c_str(), source.c_str(), destination.c_str()); });
        if (!extracted.empty()) std::remove(extracted.c_str());
        if (!regularFileAt(destination)) return std::nullopt;
        return takeExtracted(e, destination, name);
    }
    return std::nullopt;
}

}  // namespace

void installPluginSeams(Engine& e) {
    e.gfx.effectLibrary = runEffectLibrary;
    e.gfx.imageLibrary = decodeWithLibrary;
    e.archives.libraryReader = readWithLibrary;
    e.sound.music.expandPacked = expandWithLibrary;
}
