// Plays a small game in-process on the headless backend: scripts written in UTF-8 here become
// Shift-JIS game files in a fresh temporary folder.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/headless/headless.h"
#include "engine/engine.h"

struct TestGame {
    std::string dir;
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<Engine> engine;

    // files: name -> UTF-8 content (".txt" files are converted to Shift-JIS; others kept as bytes).
    // platform: a backend of the test's own (one that records the frames, say); null: the plain one.
    explicit TestGame(const std::map<std::string, std::string>& files, std::unique_ptr<HeadlessPlatform> platform = nullptr);
    ~TestGame();
    // Runs to the end; returns the exit reason ("end", "fatal", "input-exhausted", ...).
    std::string run(const std::string& input = "", long long maxMs = 3600000);

    Engine& e() { return *engine; }
    int num(int n) const { return engine->vars.num[static_cast<size_t>(n)]; }
    std::string str(int n) const;  // UTF-8
    std::string fatalCaption() const;
    std::string fatalText() const;
    // Runs the game and checks that it stops with the fatal error `caption` whose text holds
    // `message`; `what` names the case in failure messages.
    void expectFatal(const std::string& input, const std::string& caption, const std::string& message,
                     const std::string& what);
};

std::string makeTempFolder();
void writeFile(const std::string& path, const std::string& bytes);
// The whole file; empty when it cannot be read.
std::string readFile(const std::string& path);
