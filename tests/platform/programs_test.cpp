// Programs the engine starts: they run in the folder given, and are collected when they end,
// whether the engine waited for them or dropped them while they ran.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/programs.h"
#include "platform/system_files.h"
#include "support/test_game.h"

namespace {

// Polls until `done` holds, for at most ten seconds (a bound for a stuck test, not a measurement).
template <typename F>
bool eventually(F done) {
    for (int i = 0; i < 10000; ++i) {
        if (done()) return true;
        usleep(1000);
    }
    return false;
}

TEST(Programs, RunInTheirFolderAndNeverLingerOnceEnded) {
    std::string dir = makeTempFolder();
    std::unique_ptr<StartedProgram> waited = startCommandLine("pwd -P > where.txt", dir);
    ASSERT_TRUE(waited);
    ASSERT_TRUE(eventually([&] { return waited->finished(); }));
    char real[PATH_MAX];
    ASSERT_TRUE(realpath(dir.c_str(), real));
    std::stringstream where;
    where << std::ifstream(dir + "/where.txt").rdbuf();
    EXPECT_EQ(where.str(), std::string(real) + "\n");

    std::unique_ptr<StartedProgram> dropped = startCommandLine("while [ ! -e go ]; do sleep 0.01; done", dir);
    ASSERT_TRUE(dropped);
    int pid = dropped->pid();
    dropped.reset();
    EXPECT_EQ(kill(pid, 0), 0) << "it runs on after its handle went";
    writeFile(dir + "/go", "");
    // A finished program that nobody collected would still answer kill(pid, 0).
    EXPECT_TRUE(eventually([&] { return kill(pid, 0) != 0 && errno == ESRCH; }));
    removeTree(dir);
}

}  // namespace
