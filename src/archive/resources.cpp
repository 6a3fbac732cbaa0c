#include "archive/resources.h"

#include "shell/engine.h"

std::optional<std::vector<char>> readResource(Engine& e, const std::string& name) { return e.files.readAll(name); }

bool resourceExists(Engine& e, const std::string& name) { return e.files.exists(name); }

std::string resourcePath(Engine& e, const std::string& name) { return e.files.resolve(name); }
