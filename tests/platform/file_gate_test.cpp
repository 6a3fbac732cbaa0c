// The file gate alone: what it opens beneath a root folder, what it refuses, the size bound, and
// how it writes and removes. Each test runs with openat2 and with the component walk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/file_gate.h"
#include "platform/game_files.h"
#include "platform/system_files.h"
#include "support/test_game.h"

namespace {

class FileGate : public testing::TestWithParam<bool> {
protected:
    std::string dir = makeTempFolder(), outside = makeTempFolder();
    ConfinedFolder folder;

    void SetUp() override {
        setComponentWalk(GetParam());
        writeFile(dir + "/sub/real.txt", "abcd");
        writeFile(outside + "/secret.txt", "secret");
        symlink("sub/real.txt", (dir + "/inside.txt").c_str());
        symlink("real.txt", (dir + "/sub/sibling.txt").c_str());
        symlink((outside + "/secret.txt").c_str(), (dir + "/away.txt").c_str());
        ASSERT_TRUE(folder.open(dir));
    }
    void TearDown() override {
        setComponentWalk(false);
        removeTree(dir);
        removeTree(outside);
    }
    bool walked() const { return GetParam(); }
    FileStatus read(const std::string& name, size_t limit = 100) {
        std::vector<char> out;
        return folder.read(name, limit, out);
    }
};

TEST_P(FileGate, OpensOnlyWhatLiesBeneath) {
    struct Case {
        const char* name;
        FileStatus kernel, walk;
    } cases[] = {
        {"sub/real.txt", FileStatus::ok, FileStatus::ok},
        {"./sub//real.txt", FileStatus::ok, FileStatus::ok},
        {"inside.txt", FileStatus::ok, FileStatus::link},  // a link that stays inside
        {"sub/sibling.txt", FileStatus::ok, FileStatus::link},
        {"away.txt", FileStatus::outside, FileStatus::link},
        {"sub/../sub/real.txt", FileStatus::outside, FileStatus::outside},
        {"../secret.txt", FileStatus::outside, FileStatus::outside},
        {"/etc/passwd", FileStatus::outside, FileStatus::outside},
        {"sub", FileStatus::notRegular, FileStatus::notRegular},
        {"none.txt", FileStatus::missing, FileStatus::missing},
        {"sub/real.txt/x", FileStatus::missing, FileStatus::missing},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.name), walked() ? c.walk : c.kernel) << c.name;
}

TEST_P(FileGate, ReadsUpToTheLimitAndAllocatesNothingBeyond) {
    std::vector<char> out{'x'};
    EXPECT_EQ(folder.read("sub/real.txt", 3, out), FileStatus::tooLarge);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(folder.read("sub/real.txt", 4, out), FileStatus::ok);
    EXPECT_EQ(std::string(out.begin(), out.end()), "abcd");
}

TEST_P(FileGate, WritesAsideAndReplacesLinksWithoutFollowingThem) {
    ASSERT_EQ(folder.write("sub/new.txt", "one", 3), FileStatus::ok);
    ASSERT_EQ(folder.write("sub/new.txt", "two", 3), FileStatus::ok);
    EXPECT_EQ(folder.write("away.txt", "mine", 4), FileStatus::ok);
    EXPECT_EQ(folder.write("sub/../x.txt", "", 0), FileStatus::outside);
    EXPECT_EQ(folder.write("sub", "", 0), FileStatus::notRegular) << "a folder is not replaced";
    std::vector<char> bytes;
    ASSERT_TRUE(readWholeFile(outside + "/secret.txt", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "secret");
    ASSERT_TRUE(readWholeFile(dir + "/sub/new.txt", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "two");
    struct stat st {};
    ASSERT_EQ(lstat((dir + "/away.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link itself was replaced";
    std::vector<std::string> names;
    ASSERT_EQ(folder.list("sub", names), FileStatus::ok);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"new.txt", "real.txt", "sibling.txt"})) << "no file left aside";
}

TEST_P(FileGate, RemovesLinksAndFilesNeverFolders) {
    EXPECT_EQ(folder.remove("away.txt"), FileStatus::ok);
    EXPECT_EQ(folder.remove("away.txt"), FileStatus::missing);
    EXPECT_EQ(folder.remove("sub"), FileStatus::notRegular);
    EXPECT_EQ(folder.remove("../" + outside.substr(outside.rfind('/') + 1) + "/secret.txt"), FileStatus::outside);
    EXPECT_EQ(access((outside + "/secret.txt").c_str(), F_OK), 0);
    EXPECT_EQ(access((dir + "/sub").c_str(), F_OK), 0);
}

INSTANTIATE_TEST_SUITE_P(Resolution, FileGate, testing::Bool(),
                         [](const auto& i) { return std::string(i.param ? "ComponentWalk" : "Openat2"); });

// Names are looked up case-insensitively through cached folder listings: a file written under a new
// name is found by any spelling at once, and one written again keeps its spelling on disk.
TEST(GameFolder, WrittenFilesAreFoundByAnySpelling) {
    std::string dir = makeTempFolder();
    GameFiles files;
    ASSERT_TRUE(files.setRoot(dir));
    EXPECT_FALSE(files.exists("SAVE1.DAT"));  // the listing is cached without it
    ASSERT_EQ(files.write("save1.dat", "ab", 2), FileStatus::ok);
    EXPECT_TRUE(files.exists("SAVE1.DAT"));
    ASSERT_EQ(files.write("Save1.Dat", "abc", 3), FileStatus::ok);
    EXPECT_EQ(files.readAll("SAVE1.DAT")->size(), 3u);
    EXPECT_EQ(readFile(dir + "/save1.dat"), "abc") << "written over the file of that name";
    removeTree(dir);
}

// The user's own files (named on the command line) are not confined, but a FIFO or a folder there
// is refused at once rather than blocking or aborting.
TEST(UserFiles, OnlyRegularFilesAreRead) {
    std::string dir = makeTempFolder();
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
    std::vector<char> out;
    EXPECT_FALSE(readWholeFile(dir + "/fifo", out));
    EXPECT_FALSE(readWholeFile(dir, out));
    EXPECT_TRUE(writeFileAtomically(dir + "/made", "x", 1));
    EXPECT_TRUE(readWholeFile(dir + "/made", out));
    EXPECT_EQ(out, std::vector<char>{'x'});
    removeTree(dir);
}

}  // namespace
