// Game folders built to reach outside themselves: symbolic links to files and folders elsewhere, a
// link waiting at the name a file is written aside under, archive folders that climb out, FIFOs and
// folders where files should be. Each case plays a script against the planted folder and shows the
// sound behaviour: nothing outside is read, written, created or removed, and the engine neither
// blocks nor aborts. Every case runs twice: with the kernel keeping paths beneath the folder, and
// with the component walk used where the kernel cannot.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "archive_fixtures.h"
#include "core/sjis.h"
#include "graphics/decode/bmp.h"
#include "platform/file_gate.h"
#include "platform/system_files.h"
#include "support/case_name.h"
#include "support/test_game.h"

namespace {

enum class Plant { nothing, linkToFile, linkToFolder, fifo, folder };

struct Hostile {
    std::string what;
    Plant plant;
    std::string name;    // planted in the game folder
    std::string target;  // for links: the entry of the outside folder
    std::string body;    // the script; OUT is the outside folder, OUTREL the same reached by ".."
    std::string define;
    const char* fatal;   // the fatal error's text, or nullptr when the script ends normally
    int num1;            // %1 at the end (the scripts put fileexist results there)
    std::string refused; // the name the line on standard error refuses; empty: no line
};
void PrintTo(const Hostile& c, std::ostream* os) { *os << c.what; }

const char* secret = "[s]\r\nk=SECRET\r\n";

std::string bmpFile() {
    Surface s;
    s.create(1, 1, 24);
    std::vector<uint8_t> b = encodeBmp(s);
    return std::string(b.begin(), b.end());
}

// The outside folder every case tries to reach: files worth reading and a place to write.
std::map<std::string, std::string> outsideFiles() {
    std::string reg = "[HKEY_CURRENT_USER\\k]\r\n\"v\"=\"SECRET\"\r\n";
    return {{"secret.txt", secret},
            {"secret.reg", reg},
            {"pic.bmp", bmpFile()},
            {"arc.kpa", makeArchive({{"a.txt", "SECRET"}})},
            {"pack.dat", makePluginArchive({{"a.txt", "SECRET"}})}};
}

// Every entry of a folder with its bytes and modification time.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> out;
    GameFiles folder;
    folder.setRoot(dir);
    for (const std::string& n : folder.entries("")) {
        struct stat st {};
        lstat((dir + "/" + n).c_str(), &st);
        std::vector<char> bytes;
        readWholeFile(dir + "/" + n, bytes);
        out[n] = std::string(bytes.begin(), bytes.end()) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
                 std::to_string(st.st_mtim.tv_nsec);
    }
    return out;
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

std::vector<Hostile> cases() {
    const std::string pid = std::to_string(getpid());
    std::vector<Hostile> c = {
        // Reading through a link to a file outside.
        {"readfile and fileexist of a linked file", Plant::linkToFile, "s.txt", "secret.txt",
         "readfile $1,\"s.txt\"\nfileexist %1,\"s.txt\"", "", nullptr, 0, "s.txt"},
        {"getini of a linked file", Plant::linkToFile, "s.ini", "secret.txt", "getini $1,\"s.ini\",\"s\",\"k\"", "",
         nullptr, 0, "s.ini"},
        {"getreg of a linked export", Plant::linkToFile, "a.reg", "secret.reg", "getreg $1,\"k\",\"v\"", "", nullptr, 0,
         "a.reg"},
        {"a picture linked outside", Plant::linkToFile, "s.bmp", "pic.bmp", "lsp 1,\"s.bmp\",0,0", "",
         "ファイルs.bmpを開けません。", 0, "s.bmp"},
        {"csvopen r of a linked file", Plant::linkToFile, "s.csv", "secret.txt", "csvopen \"s.csv\",\"r\"", "",
         "csvファイルが開けません。", 0, "s.csv"},
        {"an archive linked outside", Plant::linkToFile, "arc.kpa", "arc.kpa", "readfile $1,\"a.txt\"", "kpa\n", nullptr,
         0, "arc.kpa"},
        // Through a link to a folder outside.
        {"readfile through a linked folder", Plant::linkToFolder, "d", "",
         "readfile $1,\"d\\secret.txt\"\nfileexist %1,\"D\\Secret.txt\"", "", nullptr, 0, "d\\secret.txt"},
        {"filecreate through a linked folder", Plant::linkToFolder, "d", "", "filecreate \"d\\new.dat\"", "", nullptr, 0,
         "d\\new.dat"},
        {"fileremove through a linked folder", Plant::linkToFolder, "d", "", "fileremove \"d\\secret.txt\"", "", nullptr,
         0, "d\\secret.txt"},
        {"csvopen w through a linked folder", Plant::linkToFolder, "d", "",
         "csvopen \"d\\x.csv\",\"w\"\ncsvwrite 1\ncsvclose", "", nullptr, 0, "d\\x.csv"},
        {"archives in a linked folder", Plant::linkToFolder, "d", "", "readfile $1,\"a.txt\"", "kpa\nkpadir \"d\"\n",
         nullptr, 0, "d\\arc.kpa"},
        // Writing at the name of a link: the link is replaced or removed, never followed.
        {"fileremove of a linked file", Plant::linkToFile, "s.txt", "secret.txt",
         "fileremove \"s.txt\"\nfileexist %1,\"s.txt\"", "", nullptr, 0, ""},
        {"csvopen w of a linked file", Plant::linkToFile, "s.csv", "secret.txt",
         "csvopen \"s.csv\",\"w\"\ncsvwrite 1\ncsvclose\nfileexist %1,\"s.csv\"", "", nullptr, 1, ""},
        {"a link at the old aside name", Plant::linkToFile, "made.dat.tmp" + pid, "secret.txt",
         "filecreate \"made.dat\"\nfileexist %1,\"made.dat\"", "", nullptr, 1, ""},
        // Archive folders and plug-in archives outside.
        {"kpadir climbing out", Plant::nothing, "", "", "readfile $1,\"a.txt\"", "kpa\nkpadir \"OUTREL\"\n", nullptr, 0,
         "OUTREL\\arc.kpa"},
        {"kpadir absolute", Plant::nothing, "", "", "readfile $1,\"a.txt\"", "kpa\nkpadir \"OUT\"\n", nullptr, 0,
         "OUT\\arc.kpa"},
        {"addkpadir absolute", Plant::nothing, "", "", "readfile $1,\"a.txt\"", "kpa\naddkpadir \"OUT\"\n", nullptr, 0,
         "OUT\\arc.kpa"},
        {"arc with an absolute archive", Plant::nothing, "", "", "readfile $1,\"a.txt\"",
         "arc \"OUT/pack.dat|velmunarc.dll\"\n", nullptr, 0, "OUT/pack.dat"},
        {"arc with an archive climbing out", Plant::nothing, "", "", "readfile $1,\"a.txt\"",
         "arc \"OUTREL\\pack.dat|velmunarc.dll\"\n", nullptr, 0, "OUTREL\\pack.dat"},
    };
    // A FIFO or a folder where a file is read: no blocking, no abort; it is missing.
    for (Plant p : {Plant::fifo, Plant::folder}) {
        std::string kind = p == Plant::fifo ? "a FIFO " : "a folder ";
        std::vector<Hostile> more = {
            {"read", p, "x.txt", "", "readfile $1,\"x.txt\"\ngetini $1,\"x.txt\",\"s\",\"k\"\nfileexist %1,\"x.txt\"", "",
             nullptr, 0},
            {"as 0.txt", p, "0.txt", "", "fileexist %1,\"00.txt\"", "", nullptr, 1},
            {"as a picture", p, "x.bmp", "", "lsp 1,\"x.bmp\",0,0", "", "ファイルx.bmpを開けません。", 0},
            {"csvopen r", p, "x.csv", "", "csvopen \"x.csv\",\"r\"", "", "csvファイルが開けません。", 0},
            {"as a registry export", p, "x.reg", "", "getreg $1,\"k\",\"v\"", "", nullptr, 0},
            {"as an archive", p, "arc.kpa", "", "readfile $1,\"a.txt\"", "kpa\n", nullptr, 0},
        };
        for (Hostile& h : more) {
            h.what = kind + h.what;
            h.refused = h.name;
            c.push_back(h);
        }
    }
    return c;
}

class HostileFolder : public testing::TestWithParam<std::tuple<Hostile, bool>> {
protected:
    void SetUp() override { setComponentWalk(std::get<1>(GetParam())); }
    void TearDown() override { setComponentWalk(false); }
};

TEST_P(HostileFolder, NothingOutsideIsTouched) {
    const Hostile& c = std::get<0>(GetParam());
    std::string outside = makeTempFolder();
    for (const auto& [name, bytes] : outsideFiles()) writeFile(outside + "/" + name, bytes);
    auto fill = [&](std::string s) {
        s = replaced(s, "OUTREL", "..\\" + outside.substr(outside.rfind('/') + 1));
        return replaced(s, "OUT", outside);
    };
    std::string script = "*define\n" + fill(c.define) + "game\n*start\n" + fill(c.body) + "\nmov %2,1\nend\n";
    TestGame g({{c.name == "0.txt" ? "00.txt" : "0.txt", script}});
    std::string planted = g.dir + "/" + c.name;
    switch (c.plant) {
    case Plant::linkToFile: ASSERT_EQ(symlink((outside + "/" + c.target).c_str(), planted.c_str()), 0); break;
    case Plant::linkToFolder: ASSERT_EQ(symlink(outside.c_str(), planted.c_str()), 0); break;
    case Plant::fifo: ASSERT_EQ(mkfifo(planted.c_str(), 0644), 0); break;
    case Plant::folder: ASSERT_EQ(mkdir(planted.c_str(), 0755), 0); break;
    case Plant::nothing: break;
    }
    std::map<std::string, std::string> before = snapshot(outside);

    testing::internal::CaptureStderr();
    std::string exit = g.run();
    std::string err = testing::internal::GetCapturedStderr();

    if (c.fatal) {
        EXPECT_EQ(exit, "fatal");
        EXPECT_NE(g.fatalText().find(c.fatal), std::string::npos) << g.fatalText();
    } else {
        EXPECT_EQ(exit, "end") << g.fatalText();
        EXPECT_EQ(g.num(2), 1) << "the script went on";
    }
    EXPECT_EQ(g.str(1), "") << "nothing of the outside folder was read";
    EXPECT_EQ(g.num(1), c.num1);
    EXPECT_EQ(snapshot(outside), before) << "the outside folder is as it was";
    if (c.refused.empty())
        EXPECT_EQ(err.find("refused"), std::string::npos) << err;
    else
        EXPECT_NE(err.find("\"" + fill(c.refused) + "\" refused: "), std::string::npos) << err;
    removeTree(outside);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileFolder, testing::Combine(testing::ValuesIn(cases()), testing::Bool()),
                         [](const auto& i) {
                             return caseName(std::get<0>(i.param).what) + (std::get<1>(i.param) ? "_walked" : "");
                         });

// A link, folder or FIFO at the name of the lock file: the engine says so and runs without a lock;
// nothing is created where the link points.
TEST(HostileSaveFolder, LockFileThatIsNotAPlainFile) {
    for (Plant p : {Plant::linkToFile, Plant::folder, Plant::fifo}) {
        std::string save = makeTempFolder(), outside = makeTempFolder();
        std::string lock = save + "/velmora.lock";
        int planted = p == Plant::linkToFile ? symlink((outside + "/made.lock").c_str(), lock.c_str())
                      : p == Plant::folder   ? mkdir(lock.c_str(), 0755)
                                             : mkfifo(lock.c_str(), 0644);
        ASSERT_EQ(planted, 0);
        testing::internal::CaptureStderr();
        int fd = acquireInstanceLock(save);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(fd, -2) << "runs without a lock";
        EXPECT_NE(err.find("\"velmora.lock\" refused"), std::string::npos) << err;
        EXPECT_TRUE(snapshot(outside).empty()) << "nothing created outside";
        removeTree(save);
        removeTree(outside);
    }
}

}  // namespace
