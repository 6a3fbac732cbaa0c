// The binary as players and tools call it: options, exit statuses, the single-instance guard.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/sjis.h"
#include "shell/shell.h"
#include "platform/system_files.h"
#include "support/test_game.h"

namespace {

// Whether the engine's private temporary folder exists under tmp.
bool hasTempFolder(const std::string& tmp) {
    if (DIR* d = opendir(tmp.c_str())) {
        bool found = false;
        while (dirent* de = readdir(d)) found = found || std::string(de->d_name).rfind("velmora-", 0) == 0;
        closedir(d);
        return found;
    }
    return false;
}

struct Outcome {
    int status;
    std::string out, err;
};

// Runs the engine; `prefix` goes before it on the command line (environment settings, a wrapper).
Outcome velmora(const std::string& args, const std::string& prefix = "") {
    std::string dir = makeTempFolder();
    std::string cmd = prefix + " " + VELMORA_BINARY + " " + args + " >" + dir + "/out 2>" + dir + "/err";
    int raw = std::system(cmd.c_str());
    auto slurp = [](const std::string& p) {
        std::stringstream ss;
        ss << std::ifstream(p).rdbuf();
        return ss.str();
    };
    Outcome r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir + "/out"), slurp(dir + "/err")};
    removeTree(dir);
    return r;
}

TEST(CommandLine, DemoPlaysHeadlessAndDumpsEveryKey) {
    std::string dir = makeTempFolder();
    Outcome r = velmora("--headless --dump " + dir + "/d.json");
    EXPECT_EQ(r.status, 0) << r.err;
    std::ifstream f(dir + "/d.json");
    nlohmann::json d = nlohmann::json::parse(f, nullptr, false);
    for (const char* key : {"exit", "time_ms", "position", "label", "num", "str", "text", "backlog", "window", "bg",
                            "standing", "sprites", "sound", "messages", "saves"})
        EXPECT_TRUE(d.contains(key)) << key;
    EXPECT_FALSE(d.contains("fatal"));
    removeTree(dir);
}

TEST(CommandLine, UsageErrorsAndQueries) {
    struct Case {
        std::string args;
        int status;
        const char* inOut;
        const char* inErr;
    };
    const Case cases[] = {
        {"--headless /no/such/folder", 2, "", "no game folder"},
        {"--bogus", 2, "", "unknown option --bogus"},
        {"--input x.txt", 2, "", "--headless only"},
        {"--headless --max-ms nope", 2, "", "--max-ms"},
        {"--headless --date 2023-02-29T12:00:00", 2, "", "--date needs a real date"},
        {"--headless --date 2024-02-29", 2, "", "YYYY-MM-DDTHH:MM:SS"},
        {"--headless --date", 2, "", "--date needs a value"},
        {"--headless --seed 4294967296", 2, "", "--seed needs a number"},
        {"--headless --seed -1", 2, "", "--seed needs a number"},
        {"--headless --max-memory 0", 2, "", "--max-memory needs a positive number of megabytes"},
        {"--headless --max-memory -5", 2, "", "--max-memory needs a positive number of megabytes"},
        {"--headless --max-memory 2k", 2, "", "--max-memory needs a positive number of megabytes"},
        {"--help", 0, "--date YYYY-MM-DDTHH:MM:SS", ""},
        {"--help", 0, "--max-memory MB     the most memory the engine may use", ""},
        {"--version", 0, "velmora ", ""},
        {"--list-commands", 0, "goto\n", ""},
    };
    for (const Case& c : cases) {
        Outcome r = velmora(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
        EXPECT_NE(r.out.find(c.inOut), std::string::npos) << c.args << ": " << r.out;
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << c.args << ": " << r.err;
    }
}

TEST(CommandLine, ListsOnlyTheCommandsThatWork) {
    Outcome r = velmora("--list-commands");
    EXPECT_NE(r.out.find("\nrmenu\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nmpegplay\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nbgm\n"), std::string::npos);
}

TEST(CommandLine, TimeLimitEndsWithStatusThree) {
    std::string dir = makeTempFolder();
    // Virtual time passes while the engine waits: the input holds its click back past the limit.
    writeFile(dir + "/0.txt", utf8ToSjis("*define\ngame\n*start\n*loop\nあ@\ngoto *loop\n"));
    writeFile(dir + "/in.txt", "wait 100000\nclick\n");
    Outcome r = velmora("--headless --max-ms 1000 --input " + dir + "/in.txt " + dir);
    EXPECT_EQ(r.status, 3) << r.err;
    removeTree(dir);
}

TEST(CommandLine, SeedAndDateMakeRunsRepeat) {
    std::string dir = makeTempFolder();
    writeFile(dir + "/0.txt", "*define\ngame\n*start\nrnd %0,1000\nrnd %1,1000\nrnd2 %2,-500,500\n"
                              "wait 1500\ndate %3,%4,%5\ntime %6,%7,%8\nend\n");
    auto run = [&](const std::string& options) {
        Outcome r = velmora("--headless " + options + " --dump " + dir + "/d.json " + dir);
        EXPECT_EQ(r.status, 0) << options << ": " << r.err;
        std::stringstream ss;
        ss << std::ifstream(dir + "/d.json").rdbuf();
        return nlohmann::json::parse(ss.str(), nullptr, false);
    };
    const std::string date = " --date 2031-12-31T23:59:59";
    nlohmann::json seven = run("--seed 7" + date);
    EXPECT_EQ(run("--seed 7" + date), seven);
    EXPECT_EQ(seven["num"]["3"], 32) << "the clock ran into the new year: " << seven["num"];
    EXPECT_EQ(run(date.substr(1)), run(date.substr(1))) << "the default seed is fixed too";

    nlohmann::json eight = run("--seed 8" + date);
    auto draws = [](const nlohmann::json& d) {
        return std::vector<int>{d["num"].value("0", 0), d["num"].value("1", 0), d["num"].value("2", 0)};
    };
    EXPECT_NE(draws(seven), draws(eight));
    EXPECT_EQ(eight["num"]["4"], seven["num"]["4"]) << "the seed leaves the date alone";
    removeTree(dir);
}

TEST(CommandLine, SecondCopyOfTheSameGameRefusesToStart) {
    std::string game = makeTempFolder();
    writeFile(game + "/0.txt", "*define\ngame\n*start\nend\n");
    int fd = acquireInstanceLock(game);
    ASSERT_GE(fd, 0);
    Outcome second = velmora("--headless " + game);
    EXPECT_EQ(second.status, 2) << "a start-up error";
    EXPECT_NE(second.err.find("[起動エラー] 同時に二つ実行しないでください"), std::string::npos) << second.err;

    std::string other = makeTempFolder();
    writeFile(other + "/0.txt", "*define\ngame\n*start\nend\n");
    EXPECT_EQ(velmora("--headless --save-dir " + other + "/save " + other).status, 0) << "another game runs beside it";
    close(fd);
    EXPECT_EQ(velmora("--headless " + game).err, "") << "the lock is gone with its holder";
    removeTree(game);
    removeTree(other);
}

// Whether a file of that name is in the folder.
bool hasFile(const std::string& dir, const std::string& name) { return std::ifstream(dir + "/" + name).good(); }

// A run leaves nothing in the game folder it did not write itself: the lock file goes with the run.
TEST(CommandLine, TheLockFileGoesWithTheRun) {
    std::string game = makeTempFolder();
    writeFile(game + "/0.txt", "*define\ngame\n*start\nend\n");
    EXPECT_EQ(velmora("--headless " + game).status, 0);
    EXPECT_FALSE(hasFile(game, "velmora.lock"));
    removeTree(game);
}

// The bundled demo belongs to the installation, so its files go to the player's own folder.
TEST(CommandLine, TheBundledDemoSavesInThePlayersFolder) {
    std::string data = makeTempFolder();
    Outcome r = velmora("--headless --max-ms 5000", "XDG_DATA_HOME=" + data);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    struct stat st;
    EXPECT_EQ(stat((data + "/velmora/demo").c_str(), &st), 0) << "the demo's save folder";
    EXPECT_FALSE(hasFile(VELMORA_DEMO_DIR, "velmora.lock"));
    removeTree(data);
}

// A game folder that cannot be written (on a CD, installed read-only): the engine says so in one line
// and keeps its files in the player's own folder. Root writes anywhere, so it plays as nobody then.
TEST(CommandLine, AnUnwritableGameFolderSavesInThePlayersFolder) {
    std::string base = makeTempFolder(), data = makeTempFolder();
    std::string game = base + "/Sakura";
    mkdir(game.c_str(), 0755);
    writeFile(game + "/0.txt", "*define\ngame\n*start\nend\n");
    std::string prefix = "XDG_DATA_HOME=" + data;
    if (geteuid() == 0) {
        chmod(base.c_str(), 0755);
        ASSERT_EQ(chown(data.c_str(), 65534, 65534), 0);
        prefix += " setpriv --reuid=65534 --regid=65534 --clear-groups";
    } else {
        chmod(game.c_str(), 0555);
    }
    Outcome r = velmora("--headless " + game, prefix);
    chmod(game.c_str(), 0755);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "velmora: the game folder cannot be written; saves go to " + data + "/velmora/Sakura\n");
    struct stat st;
    EXPECT_EQ(stat((data + "/velmora/Sakura").c_str(), &st), 0);
    removeTree(base);
    removeTree(data);
}

// A script that never waits: its virtual clock barely moves, so only a signal or real time ends it.
const char* endlessScript = "*define\ngame\n*start\nreset\n";

// SIGINT, SIGTERM and SIGHUP end the run without asking: the temporary folder is removed, the dump
// says "signal", and the status is 128 + the signal's number.
TEST(CommandLine, StopSignalsEndTheRunCleanly) {
    std::string game = makeTempFolder();
    writeFile(game + "/0.txt", endlessScript);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        std::string tmp = makeTempFolder();
        std::string dump = tmp + "/d.json";
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("TMPDIR", tmp.c_str(), 1);
            execl(VELMORA_BINARY, VELMORA_BINARY, "--headless", "--max-ms", "20000", "--dump", dump.c_str(), game.c_str(), nullptr);
            _exit(127);
        }
        // Signal once the engine is running: its temporary folder exists by then.
        for (int tries = 0; tries < 500 && !hasTempFolder(tmp); ++tries) usleep(10000);
        ASSERT_TRUE(hasTempFolder(tmp));
        kill(pid, signal);
        int raw = 0;
        waitpid(pid, &raw, 0);
        ASSERT_TRUE(WIFEXITED(raw)) << signal;
        EXPECT_EQ(WEXITSTATUS(raw), 128 + signal);
        std::ifstream f(dump);
        nlohmann::json d = nlohmann::json::parse(f, nullptr, false);
        EXPECT_EQ(d.value("exit", ""), "signal") << signal;
        EXPECT_FALSE(hasTempFolder(tmp)) << "the temporary folder is removed";
        removeTree(tmp);
    }
    removeTree(game);
}

// --max-ms also holds in real time: a script whose virtual clock barely moves still ends, status 3.
TEST(CommandLine, TheTimeLimitHoldsInRealTime) {
    std::string game = makeTempFolder();
    writeFile(game + "/0.txt", endlessScript);
    EXPECT_EQ(velmora("--headless --max-ms 1500 " + game).status, 3);
    removeTree(game);
}

}  // namespace
