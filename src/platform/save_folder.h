// Where the files a game writes go (saves, global variables, logs, the instance lock) when the player
// names no save folder: the game folder itself, as games expect, unless it cannot be written (a game
// on a CD or installed read-only) or it belongs to the installation (the bundled demo). Then a folder
// of the player's own: $XDG_DATA_HOME/velmora/<game folder name>/, ~/.local/share/velmora/<…>/ when
// XDG_DATA_HOME is not set.
#pragma once
#include <string>

// The player's own folder for the game: $XDG_DATA_HOME/velmora/NAME, NAME the last component of the
// game folder's real path. Empty when neither XDG_DATA_HOME nor HOME says where it is.
std::string playerSaveFolder(const std::string& gameDir);

// Whether files can be created in the folder (not on a read-only file system either).
bool folderWritable(const std::string& dir);

struct SaveFolderChoice {
    std::string path;       // empty when no folder could be found or made
    bool fellBack = false;  // the game folder could not be written
};

// The save folder for a run without --save-dir: the game folder when it can be written and is not
// `bundled` (shipped with the engine), else the player's own folder, created with its parents. A
// fall-back from an unwritable game folder is said in one line on standard error.
SaveFolderChoice chooseSaveFolder(const std::string& gameDir, bool bundled);
