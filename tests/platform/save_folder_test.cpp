// Where a game's written files go when no save folder is named.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/save_folder.h"
#include "platform/system_files.h"
#include "support/test_game.h"

namespace {

// Sets an environment variable for one test and puts back what was there.
struct ScopedEnv {
    std::string name;
    std::string old;
    bool had;
    // had is read before any setenv, and the old value is copied because setenv may change the
    // memory getenv pointed at; a null value unsets the variable.
    ScopedEnv(const char* n, const char* value) : name(n), had(std::getenv(n) != nullptr) {
        if (had) old = std::getenv(n);
        if (value) setenv(n, value, 1);
        else unsetenv(n);
    }
    ~ScopedEnv() {
        if (had) setenv(name.c_str(), old.c_str(), 1);
        else unsetenv(name.c_str());
    }
};

TEST(SaveFolder, PlayersOwnFolderIsNamedAfterTheGameFolder) {
    std::string games = makeTempFolder();
    mkdir((games + "/Sakura").c_str(), 0755);
    struct Case {
        const char* xdg;
        const char* home;
        std::string gameDir;
        std::string expected;
    };
    // An absolute XDG_DATA_HOME is used as it is; an unset, empty or relative one falls back to
    // HOME/.local/share. The game folder's last name survives a trailing slash or "/.", and with
    // neither variable set the result is empty.
    const Case cases[] = {
        {"/data", "/home/p", games + "/Sakura", "/data/velmora/Sakura"},
        {nullptr, "/home/p", games + "/Sakura/", "/home/p/.local/share/velmora/Sakura"},
        {"", "/home/p", games + "/Sakura/.", "/home/p/.local/share/velmora/Sakura"},
        {"relative", "/home/p", games + "/Sakura", "/home/p/.local/share/velmora/Sakura"},
        {nullptr, nullptr, games + "/Sakura", ""},
    };
    for (const Case& c : cases) {
        // Both variables are put back at the end of each case, so no case leaks into the next.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(playerSaveFolder(c.gameDir), c.expected) << c.gameDir << " " << (c.xdg ? c.xdg : "(unset)");
    }
    removeTree(games);
}

TEST(SaveFolder, GameFolderWhenWritableElseThePlayersOwn) {
    std::string game = makeTempFolder(), data = makeTempFolder();
    ScopedEnv xdg("XDG_DATA_HOME", data.c_str());
    // The fresh temporary game folder is writable, so it is used itself.
    SaveFolderChoice own = chooseSaveFolder(game, false);
    EXPECT_EQ(own.path, game);
    EXPECT_FALSE(own.fellBack);

    testing::internal::CaptureStderr();
    // Passing true asks for the bundled demo, which goes to the player's own folder under the
    // temporary XDG_DATA_HOME and does not count as a fallback.
    SaveFolderChoice demo = chooseSaveFolder(game, true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the bundled demo goes there without a word";
    EXPECT_EQ(demo.path, playerSaveFolder(game));
    EXPECT_FALSE(demo.fellBack);
    struct stat st;
    ASSERT_EQ(stat(demo.path.c_str(), &st), 0) << "created with its parents";
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    removeTree(game);
    removeTree(data);
}

}  // namespace
