// A headless engine playing a small game in a folder of its own, for the fuzz targets that need the
// whole engine.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "fuzz_folder.h"
#include "platform/headless/headless.h"
#include "shell/shell.h"

// The same outside world for every run: a fixed seed and a fixed starting date, so that an input
// found once behaves the same when it is replayed.
inline WorldStart fixedWorld() {
    WorldStart w;
    w.seed = HeadlessPlatform::kDefaultSeed;
    w.date = LocalTime{2001, 2, 3, 4, 5, 6};
    return w;
}

// A headless engine on a game folder of its own, which is also its save folder; the caller puts the
// game's files there before playing.
struct FuzzEngine {
    FuzzFolder game;
    HeadlessPlatform platform{fixedWorld()};
    Engine e{platform};

    FuzzEngine() {
        initEngine(e);
        e.options.gameDir = e.options.saveDir = game.dir;
        e.files.setRoot(game.dir);
        e.saveFiles.setRoot(game.dir);
        e.tempDir = makeTempDir();
    }
    ~FuzzEngine() { shutdownEngine(e); }
    FuzzEngine(const FuzzEngine&) = delete;
    FuzzEngine& operator=(const FuzzEngine&) = delete;

    // Plays the game until it ends, the scripted input runs out or maxMs (virtual or real time)
    // passes; returns why it ended.
    std::string play(const std::string& input, int64_t maxMs) {
        std::string error;
        if (!platform.loadInput(input, error)) {
            std::fprintf(stderr, "fuzz: bad scripted input: %s\n", error.c_str());
            std::abort();
        }
        platform.setMaxMs(maxMs);
        try {
            runGame(e);
        } catch (const RunEnd& end) {
            e.exec.exitReason = end.reason;
        }
        return e.exec.exitReason;
    }
};
