// BMP files: the picture format of most games and of the engine's own screenshots.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/surface.h"

class GameFiles;

// BMP files. Loading converts 16- and 32-bit pictures to 24 bits and clamps the palette to what the
// depth allows; false (with a reason) for data that is not a usable BMP.
bool loadBmpMemory(Surface& s, const uint8_t* data, size_t size, std::string* why = nullptr);
// A file of the folder (the game's or the save folder), read through its gate.
bool loadBmpFile(Surface& s, const GameFiles& files, const std::string& name, std::string* why = nullptr);
// The BMP file image of a picture (24- or 8-bit), and writing it into the folder atomically.
std::vector<uint8_t> encodeBmp(const Surface& s);
bool saveBmp(const Surface& s, GameFiles& files, const std::string& name);
