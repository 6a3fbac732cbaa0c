// Plug-in libraries: the cache of loaded libraries and the layer table.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One library name a script used, and what loading it gave.
struct LoadedLibrary {
    std::string name;       // as the script spelt it (compared byte for byte)
    void* handle = nullptr;  // null: it could not be loaded (or was not allowed)
    bool refused = false;   // not loaded because plug-ins are not allowed
};

// A layer plug-in: the entries of its library that sprites with the tag "*n" draw through.
struct Layer {
    int32_t interval = 0;  // ms between timer calls; 0 = none
    uint32_t lastTick = 0;
    void* initialize = nullptr;
    void* finalize = nullptr;
    void* timer = nullptr;
    void* draw = nullptr;
    void* message = nullptr;
    std::string parameter;
    bool refused = false;  // its library was not allowed to load
};

struct Plugins {
    static constexpr size_t cacheSize = 256;
    static constexpr int layerCount = 32;

    std::vector<LoadedLibrary> libraries;  // at most cacheSize; loaded once, unloaded at the end
    Layer layers[layerCount];
    bool layersFinalized = false;
};
