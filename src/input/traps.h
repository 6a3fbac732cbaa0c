// Click and timer traps: a label jumped to, between statements, when the player clicks or time runs out.
#pragma once
#include <cstdint>
#include <string>

enum class TrapState { Armed, Stopped, FiredWhileStopped };

struct Traps {
    // The click trap (trap, trap2, lr_trap, lr_trap2, r_trap).
    std::string clickLabel;  // empty: no trap
    bool leftAndRight = false;
    bool alsoOnSkip = false;
    bool rightOnly = false;
    TrapState clickState = TrapState::Armed;
    // The timer trap has its own label and state.
    std::string timerLabel;
    uint32_t timerDeadline = 0;
    TrapState timerState = TrapState::Armed;
};

struct Engine;
// Runs between statements: jumps to a trap's label when it fires.
void pollTraps(Engine& e);
void registerTrapCommands(struct CommandTable& t);
void registerWaitCommands(struct CommandTable& t);
