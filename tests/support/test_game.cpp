/*
 * Writes small games into temporary folders and runs them headless. TestGame writes its files
 * (.txt converted from UTF-8 to Shift-JIS), then builds and initialises an engine on its platform,
 * rooted at that folder. run feeds scripted input with a time limit; whether runGame returns or
 * throws RunEnd, the result is exec.exitReason. The destructor shuts the engine down and removes
 * the game folder.
 */
#include "support/test_game.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/sjis.h"
#include "platform/system_files.h"
#include "shell/shell.h"

std::string makeTempFolder() {
    std::string d = makeTempDir();
    if (d.empty()) throw std::runtime_error("no temporary folder");
    return d;
}

void writeFile(const std::string& path, const std::string& bytes) {
    // Makes every parent folder first, searching from index 1 so a leading slash gives no empty
    // name: /tmp/x/a/b.txt makes /tmp, /tmp/x and /tmp/x/a. mkdir errors, such as an existing
    // folder, are ignored.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TestGame::TestGame(const std::map<std::string, std::string>& files, std::unique_ptr<HeadlessPlatform> own) {
    dir = makeTempFolder();
    for (const auto& [name, content] : files) {
        bool text = name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0;
        writeFile(dir + "/" + name, text ? utf8ToSjis(content) : content);
    }
    platform = own ? std::move(own) : std::make_unique<HeadlessPlatform>();
    engine = std::make_unique<Engine>(*platform);
    initEngine(*engine);
    // Saves go into the game folder, so the destructor removes them with it.
    engine->options.gameDir = dir;
    engine->options.saveDir = dir;
    engine->files.setRoot(dir);
    engine->saveFiles.setRoot(dir);
    engine->tempDir = makeTempFolder();
}

TestGame::~TestGame() {
    shutdownEngine(*engine);
    removeTree(dir);
}

std::string TestGame::run(const std::string& input, long long maxMs) {
    std::string error;
    // Bad input throws before the game starts rather than running without it.
    if (!platform->loadInput(input, error)) throw std::runtime_error("bad test input: " + error);
    platform->setMaxMs(maxMs);
    try {
        runGame(*engine);
    } catch (const RunEnd& end) {
        engine->exec.exitReason = end.reason;
    }
    return engine->exec.exitReason;
}

std::string TestGame::str(int n) const { return sjisToUtf8(engine->vars.str[static_cast<size_t>(n)]); }
std::string TestGame::fatalCaption() const { return engine->fatal ? sjisToUtf8(engine->fatal->caption) : ""; }
std::string TestGame::fatalText() const { return engine->fatal ? sjisToUtf8(engine->fatal->text) : ""; }

void TestGame::expectFatal(const std::string& input, const std::string& caption, const std::string& message,
                           const std::string& what) {
    EXPECT_EQ(run(input), "fatal") << what;
    EXPECT_EQ(fatalCaption(), caption) << what;
    EXPECT_NE(fatalText().find(message), std::string::npos) << what << ": " << fatalText();
}
