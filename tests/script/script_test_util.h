// Small games for the script tests: a define block that only says `game`, then the body at *start.
#pragma once
#include <map>
#include <string>

#include "support/test_game.h"

inline std::string gameScript(const std::string& body, const std::string& define = "") {
    return "*define\n" + define + "game\n*start\n" + body + "\nend\n";
}

// Plays the body; the files map may add files to the game folder.
struct ScriptRun {
    TestGame game;
    std::string exit;
    explicit ScriptRun(const std::string& body, const std::string& define = "", const std::string& input = "",
                       std::map<std::string, std::string> files = {})
        : game(withScript(std::move(files), gameScript(body, define))), exit(game.run(input)) {}

    static std::map<std::string, std::string> withScript(std::map<std::string, std::string> files, const std::string& s) {
        files["0.txt"] = s;
        return files;
    }
    int num(int n) const { return game.num(n); }
    std::string str(int n) const { return game.str(n); }
    bool fatal() const { return exit == "fatal"; }
};
