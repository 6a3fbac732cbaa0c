// The archives' row of the module table: the archive and file commands, the plug-in list emptied at
// each start of the definition section, the index built at the first game start, and what must be
// closed however the run ends.
#include "archive/archive.h"
#include "engine/engine.h"

namespace {

void open(Engine& e) {
    CommandTable& t = e.commands;
    registerArchiveCommands(t);
    registerFileCommands(t);
    setArchiveExportEngine(&e);  // KPAGetFile, for plug-in libraries
}

void define(Engine& e) {
    e.archives.plugins.clear();
}

void shutdown(Engine& e) {
    closeCsvChannel(e);
    setArchiveExportEngine(nullptr);
}

}  // namespace

// The first game start with archive use on reads the archive tables (buildArchiveIndex).
extern const Module archiveModule = {"archive", open, define, buildArchiveIndex, nullptr, nullptr, nullptr,
                              nullptr, shutdown};
