/*
 * Picks the folder a game writes to: the game folder when it is writable and not bundled, else a
 * per-player folder under XDG_DATA_HOME or ~/.local/share named after the game folder's last path
 * component, created with owner-only permissions. Failures are reported on standard error and
 * leave the chosen path empty.
 */
#include "platform/save_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// The last component of the folder's real path ("." and trailing slashes resolved).
std::string folderName(const std::string& dir) {
    char real[PATH_MAX];
    std::string path = realpath(dir.c_str(), real) ? real : dir;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::string name = path.substr(path.find_last_of('/') + 1);
    // E.g. "/games/foo/" gives "foo"; "/" leaves an empty name, so "game" is used.
    return name.empty() || name == "." || name == ".." ? "game" : name;
}

// mkdir -p: the folder and every missing parent, private to the player.
bool makeFolders(const std::string& dir) {
    // Creates each prefix in turn, starting after the leading slash: /a, then /a/b, then the whole
    // path once find returns npos.
    for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        std::string part = dir.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat st;
    // EEXIST alone would accept a plain file of that name, so the result must be a directory.
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string playerSaveFolder(const std::string& gameDir) {
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_DATA_HOME is ignored, as the desktop base-directory rules say.
    if (xdg && xdg[0] == '/') base = xdg;
    else if (home && home[0] == '/') base = std::string(home) + "/.local/share";
    else return {};
    return base + "/velmora/" + folderName(gameDir);
}

bool folderWritable(const std::string& dir) { return access(dir.c_str(), W_OK | X_OK) == 0; }

SaveFolderChoice chooseSaveFolder(const std::string& gameDir, bool bundled) {
    SaveFolderChoice choice;
    if (!bundled && folderWritable(gameDir)) {
        choice.path = gameDir;
        return choice;
    }
    // A bundled game goes to the player's folder without the fall-back notice.
    choice.fellBack = !bundled;
    std::string own = playerSaveFolder(gameDir);
    if (own.empty() || !makeFolders(own)) {
        std::fprintf(stderr, "velmora: no folder for saves: %s (set XDG_DATA_HOME or give --save-dir)\n",
                     own.empty() ? "neither XDG_DATA_HOME nor HOME is set" : ("cannot create " + own).c_str());
        return choice;
    }
    if (choice.fellBack)
        std::fprintf(stderr, "velmora: the game folder cannot be written; saves go to %s\n", own.c_str());
    choice.path = own;
    return choice;
}
