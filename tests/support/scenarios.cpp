// Scenario tests: every folder under tests/games/ is a small game played by the real binary.
//   game/        the game folder (".txt" files are UTF-8 here and become Shift-JIS)
//   input.txt    scripted input (optional)
//   expect.txt   one check a line:  PATH = VALUE  (equal)  or  PATH ~ TEXT  (contains)
//                PATH is "status", "stderr", or a dotted path into the dump ("num.5", "fatal.caption");
//                a VALUE in double quotes is a JSON string ("line\n" for a line feed)
//   args.txt     extra command-line options (optional), one a line
//   png FILE ~ N in expect.txt: the final screenshot matches the reference picture FILE (beside
//                expect.txt) with no channel differing by more than N
#include <dirent.h>
#include <sys/wait.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "gtest/gtest.h"
#include "core/sjis.h"
#include "shell/shell.h"
#include "support/png_read.h"
#include "platform/system_files.h"
#include "support/test_game.h"

namespace {

bool exists(const std::string& path) { return std::ifstream(path).good(); }

void copyGame(const std::string& from, const std::string& to) {
    DIR* d = opendir(from.c_str());
    if (!d) return;
    while (dirent* de = readdir(d)) {
        std::string n = de->d_name;
        if (n == "." || n == "..") continue;
        std::string src = from + "/" + n;
        if (de->d_type == DT_DIR) {
            copyGame(src, to + "/" + n);
            continue;
        }
        std::string bytes = readFile(src);
        bool text = n.size() > 4 && n.compare(n.size() - 4, 4, ".txt") == 0;
        writeFile(to + "/" + n, text ? utf8ToSjis(bytes) : bytes);
    }
    closedir(d);
}

std::vector<std::string> scenarioNames() {
    std::vector<std::string> names;
    if (DIR* d = opendir(VELMORA_SCENARIOS)) {
        while (dirent* de = readdir(d))
            if (de->d_type == DT_DIR && de->d_name[0] != '.') names.push_back(de->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The value at a dotted path of the dump, as text ("" when missing).
std::string lookup(const nlohmann::json& dump, const std::string& path, bool& found) {
    const nlohmann::json* cur = &dump;
    std::stringstream ss(path);
    std::string part;
    while (std::getline(ss, part, '.')) {
        if (cur->is_object() && cur->contains(part)) cur = &(*cur)[part];
        else if (cur->is_array() && !part.empty() && std::isdigit(static_cast<unsigned char>(part[0])) &&
                 std::stoul(part) < cur->size()) cur = &(*cur)[std::stoul(part)];
        else {
            found = false;
            return "";
        }
    }
    found = true;
    return cur->is_string() ? cur->get<std::string>() : cur->dump();
}

// Compares the screenshot with the reference; a message when they differ.
std::string comparePictures(const std::string& shot, const std::string& reference, int tolerance) {
    RgbPicture a = readPng(shot), b = readPng(reference);
    if (a.empty()) return "no screenshot";
    if (b.empty()) return "cannot read " + reference;
    if (a.width != b.width || a.height != b.height) return "size differs";
    for (size_t i = 0; i < a.rgb.size(); ++i)
        if (std::abs(a.rgb[i] - b.rgb[i]) > tolerance) {
            size_t p = i / 3;
            return "pixel (" + std::to_string(p % a.width) + ", " + std::to_string(p / a.width) + ") differs by " +
                   std::to_string(std::abs(a.rgb[i] - b.rgb[i]));
        }
    return "";
}

class Scenario : public testing::TestWithParam<std::string> {};

TEST_P(Scenario, PlaysAsExpected) {
    std::string src = std::string(VELMORA_SCENARIOS) + "/" + GetParam();
    std::string work = makeTempFolder();
    std::string game = work + "/game";
    copyGame(src + "/game", game);
    std::string cmd = shellQuote(VELMORA_BINARY) + " --headless --dump " + shellQuote(work + "/dump.json");
    std::string expectText = readFile(src + "/expect.txt");
    if (expectText.find("\npng ") != std::string::npos || expectText.rfind("png ", 0) == 0)
        cmd += " --screenshot " + shellQuote(work + "/shot.png");
    if (exists(src + "/input.txt")) cmd += " --input " + shellQuote(src + "/input.txt");
    if (exists(src + "/args.txt")) {
        std::stringstream args(readFile(src + "/args.txt"));
        for (std::string a; std::getline(args, a);)
            if (!a.empty()) cmd += " " + shellQuote(a);
    }
    cmd += " " + shellQuote(game) + " 2>" + shellQuote(work + "/stderr.txt");
    int raw = std::system(cmd.c_str());
    int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::string err = readFile(work + "/stderr.txt");
    nlohmann::json dump = nlohmann::json::parse(readFile(work + "/dump.json"), nullptr, false);
    ASSERT_FALSE(dump.is_discarded()) << "no dump; stderr: " << err;

    std::stringstream expect(expectText);
    for (std::string line; std::getline(expect, line);) {
        if (line.empty() || line[0] == '#') continue;
        size_t op = line.find(" = ");
        bool contains = false;
        if (op == std::string::npos) {
            op = line.find(" ~ ");
            contains = true;
        }
        ASSERT_NE(op, std::string::npos) << "bad expect line: " << line;
        std::string path = line.substr(0, op), want = line.substr(op + 3);
        if (want.size() >= 2 && want.front() == '"' && want.back() == '"') want = nlohmann::json::parse(want);
        if (path.rfind("png ", 0) == 0) {
            std::string reference = src + "/" + path.substr(4);
            EXPECT_EQ(comparePictures(work + "/shot.png", reference, std::stoi(want)), "") << reference;
            continue;
        }
        bool found = true;
        std::string got = path == "status" ? std::to_string(status) : path == "stderr" ? err : lookup(dump, path, found);
        // The dump leaves out variables that hold 0 or the empty string.
        bool variable = path.rfind("num.", 0) == 0 || path.rfind("str.", 0) == 0;
        if (!found && variable && (want == "0" || want.empty())) continue;
        EXPECT_TRUE(found) << path << " missing from the dump";
        if (contains) EXPECT_NE(got.find(want), std::string::npos) << path << " = " << got << "\nwanted to contain: " << want;
        else EXPECT_EQ(got, want) << "at " << path << "; stderr: " << err;
    }
    removeTree(work);
}

INSTANTIATE_TEST_SUITE_P(Games, Scenario, testing::ValuesIn(scenarioNames()),
                         [](const testing::TestParamInfo<std::string>& i) {
                             std::string n = i.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
