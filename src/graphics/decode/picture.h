// Picture files held in memory, decoded by their extension: BMP, JPEG and PNG.
#pragma once
#include <string>
#include <vector>

#include "core/surface.h"

// False with a reason when the data is broken or the extension names no picture format.
bool decodePicture(ImageSurface& s, const std::string& name, const std::vector<char>& bytes, std::string& why);
