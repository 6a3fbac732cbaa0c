// The archive commands: switching archive use on, where the archives lie, and `arc` plug-ins.
#include "archive/archive.h"
#include "core/sjis.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "engine/engine.h"

namespace {

// One trailing `\` goes; a `\` that is the second byte of a two-byte character stays.
std::string withoutTrailingBackslash(std::string folder) {
    size_t i = 0, last = std::string::npos;
    while (i < folder.size()) {
        last = i;
        i += sjisCharLength(folder, i);
    }
    if (last != std::string::npos && last == folder.size() - 1 && folder[last] == '\\') folder.pop_back();
    return folder;
}

void cmdKpa(Engine& e) { e.archives.enabled = true; }

void cmdKp2(Engine& e) {
    e.archives.enabled = true;
    e.archives.prefixOne = true;
}

void cmdKp3(Engine& e) {
    e.archives.enabled = true;
    e.archives.prefixTwo = true;
}

void cmdKpadir(Engine& e) { e.archives.folder = withoutTrailingBackslash(readStringArgument(e)); }

void cmdAddkpadir(Engine& e) { e.archives.extraFolder = withoutTrailingBackslash(readStringArgument(e)); }

void cmdArc(Engine& e) {
    std::string entry = readStringArgument(e);
    if (e.archives.plugins.size() >= Archives::maxPlugins) fatalScriptError(e, "エラー", "SPI設定が多すぎます。");
    e.archives.plugins.push_back(entry);
}

}  // namespace

void registerArchiveCommands(CommandTable& t) {
    t.add("kpa", cmdKpa);
    t.add("kp2", cmdKp2);
    t.add("kp3", cmdKp3);
    t.add("kpadir", cmdKpadir);
    t.add("addkpadir", cmdAddkpadir);
    t.add("arc", cmdArc);
}
