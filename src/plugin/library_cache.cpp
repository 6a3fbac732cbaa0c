// The library cache: every library name a script uses is loaded once, on first use, from the game
// folder, and stays loaded until the run ends. Windows names map to shared objects: "fx\snow.dll"
// is loaded as "fx/snow.so". Nothing is loaded without --allow-plugins, and nothing from outside
// the game folder (the file gate finds the file).
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>

#include "core/sjis.h"
#include "platform/file_gate.h"
#include "plugin/plugin.h"

namespace {

// "fx\snow.dll" -> "fx\snow.so"; a name without an extension gets one.
std::string sharedObjectName(const std::string& library) {
    size_t slash = library.find_last_of("\\/");
    size_t dot = library.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return library + ".so";
    return library.substr(0, dot) + ".so";
}

// The path of the file an open descriptor refers to.
std::string fileOfDescriptor(int fd) {
    char buffer[PATH_MAX];
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
    return n > 0 && buffer[0] == '/' ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

void say(const std::string& line) { std::fprintf(stderr, "velmora: %s\n", sjisToUtf8(line).c_str()); }

void* load(Engine& e, LoadedLibrary& lib) {
    std::string so = sharedObjectName(lib.name);
    std::vector<std::string> parts;
    if (!splitGamePath(lib.name, parts) || !splitGamePath(so, parts)) {
        say("plug-in library \"" + lib.name + "\" refused: it lies outside the game folder");
        return nullptr;
    }
    if (!e.options.allowPlugins) {
        lib.refused = true;
        say("the game asks for the plug-in library \"" + lib.name + "\"; run with --allow-plugins to load \"" + so +
            "\" from the game folder");
        return nullptr;
    }
    // The gate opens the file, so it lies inside the game folder (links that lead out are refused);
    // the loader is then handed the very file the gate found.
    UniqueFd fd;
    FileStatus status = e.files.open(so, fd);
    if (status == FileStatus::outside || status == FileStatus::link) {
        say("plug-in library \"" + so + "\" refused: it lies outside the game folder");
        return nullptr;
    }
    std::string path = status == FileStatus::ok ? fileOfDescriptor(fd.get()) : std::string();
    if (path.empty()) {
        if (e.files.exists(lib.name))
            say("plug-in library \"" + lib.name + "\" is a Windows library; it needs a Linux build \"" + so +
                "\" beside it in the game folder");
        else
            say("plug-in library \"" + lib.name + "\" not found (looked for \"" + so + "\" in the game folder)");
        return nullptr;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        say("plug-in library \"" + so + "\" cannot be loaded: " + (why ? why : "unknown error"));
    }
    return handle;
}

LoadedLibrary* cached(Engine& e, const std::string& library) {
    for (LoadedLibrary& lib : e.plugins.libraries)
        if (lib.name == library) return &lib;
    if (e.plugins.libraries.size() >= Plugins::cacheSize) return nullptr;  // full: no entry is found
    e.plugins.libraries.push_back({library, nullptr, false});
    LoadedLibrary& lib = e.plugins.libraries.back();
    lib.handle = load(e, lib);
    return &lib;
}

}  // namespace

void* pluginEntry(Engine& e, const std::string& library, const char* entry) {
    if (library.empty()) return nullptr;
    LoadedLibrary* lib = cached(e, library);
    if (!lib || !lib->handle) return nullptr;
    return dlsym(lib->handle, entry);
}

bool pluginRefused(const Engine& e, const std::string& library) {
    for (const LoadedLibrary& lib : e.plugins.libraries)
        if (lib.name == library) return lib.refused;
    return false;
}

void unloadPlugins(Engine& e) {
    for (LoadedLibrary& lib : e.plugins.libraries)
        if (lib.handle) dlclose(lib.handle);
    e.plugins.libraries.clear();
}

void splitLibraryParameter(const std::string& text, std::string& library, std::string& parameter) {
    size_t slash = text.find('/');
    library = text.substr(0, slash);
    parameter = slash == std::string::npos ? std::string() : text.substr(slash + 1);
}
