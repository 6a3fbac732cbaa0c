// Resources as scripts name them: a loose file in the game folder first, then the archives.
#pragma once
#include <optional>
#include <string>
#include <vector>

struct Engine;

std::optional<std::vector<char>> readResource(Engine& e, const std::string& name);
bool resourceExists(Engine& e, const std::string& name);
// A file on disk holding the resource (the loose file, or a copy extracted into the temporary
// folder); empty when there is none. For players that want a path (sound, movies).
std::string resourcePath(Engine& e, const std::string& name);
