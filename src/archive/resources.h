// Resources as scripts name them: a loose file in the game folder first, then the archives
// (when archive use is on), then the `arc` plug-ins.
#pragma once
#include <optional>
#include <string>
#include <vector>

struct Engine;

// The resource's bytes: an archive entry decoded (an `spb` picture as a 24-bit BMP file). A resource
// larger than maxResourceBytes (platform/game_files.h) is a fatal error.
std::optional<std::vector<char>> readResource(Engine& e, const std::string& name);
// A loose file, or (with archive use on) an archive entry: what `fileexist` reports. Plug-ins are
// not asked, as that would mean extracting the file.
bool resourceExists(Engine& e, const std::string& name);
// A file on disk holding the resource (the loose file, once the gate let it be opened, or a copy
// extracted into the temporary folder, which the caller deletes when done); empty when there is none. For players that want a
// path (sound, movies).
std::string resourcePath(Engine& e, const std::string& name);
