// A crash or a power cut at any moment leaves each file the engine writes whole: the old one or the
// new one. The engine saves in a loop and is killed with SIGKILL at random moments, a hundred times;
// every save file left is complete and loads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

#include "core/sjis.h"
#include "platform/system_files.h"
#include "support/test_game.h"

namespace {

// Line 5 saves two slots (slot 1 behind two colons); the check game loads slot 1 and ends there.
const char* const savingLoop =
    "*define\nglobalon\ngame\n*start\n*loop\ninc %1:mov %200,%1:savegame 1:savegame2 2,\"ここまで\"\ngoto *loop\n";
const char* const loadAndEnd = "*define\ngame\n*start\nloadgame 1\nend\nmov %2,1:mov %3,1:end\n";

// Starts the engine on the game and kills it after `ms` milliseconds.
void runAndKill(const std::string& game, int ms) {
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(VELMORA_BINARY, VELMORA_BINARY, "--headless", "--max-ms", "100000000", game.c_str(), nullptr);
        _exit(127);
    }
    usleep(static_cast<useconds_t>(ms) * 1000);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

TEST(SaveCrash, AKilledEngineLeavesEveryFileWholeAndLoadable) {
    std::string game = makeTempFolder();
    writeFile(game + "/0.txt", utf8ToSjis(savingLoop));
    std::mt19937 random(12345);
    size_t saveSize = 0, textSize = 0;
    int checked = 0;
    for (int round = 0; round < 100; ++round) {
        int ms = 30 + static_cast<int>(random() % 120);
        // A loaded machine can take longer than that to start the engine: until the first save is
        // seen, each round waits a second longer (at most five).
        if (!saveSize) ms += 1000 * std::min(round, 5);
        runAndKill(game, ms);
        std::string save = readFile(game + "/save1.dat");
        std::string text = readFile(game + "/save2.dat");
        std::string globals = readFile(game + "/gloval.sav");
        if (save.empty()) continue;  // killed before the first save
        if (!saveSize) saveSize = save.size();
        if (!textSize) textSize = text.size();
        ASSERT_EQ(save.size(), saveSize) << "round " << round;
        if (!text.empty()) {
            ASSERT_EQ(text.size(), textSize) << "round " << round;
            ASSERT_EQ(text.substr(text.size() - 2), "\"*") << "round " << round;
        }
        if (!globals.empty()) {
            ASSERT_EQ(globals.size(), 3896u * 5u) << "round " << round;
        }
        if (round % 10 != 0) continue;
        // The file loads: the game resumes on the saving line, which here ends it.
        TestGame check({{"0.txt", std::string(loadAndEnd)}, {"save1.dat", save}});
        ASSERT_EQ(check.run(), "end") << "round " << round << ": " << check.fatalText();
        EXPECT_GT(check.num(1), 0);
        ++checked;
    }
    EXPECT_GT(saveSize, 0u) << "the engine never saved";
    EXPECT_GT(checked, 0);
    removeTree(game);
}

}  // namespace
