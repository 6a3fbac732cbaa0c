// Click and timer traps: a label jumped to, between statements, when the player clicks or time runs out.
#pragma once
#include <cstdint>
#include <string>

enum class TrapState { Armed, Stopped, FiredWhileStopped };
enum class ClickTrapKind { Left, LeftRight, Right, Skip };

struct Traps {
    std::string clickLabel;
    ClickTrapKind clickKind = ClickTrapKind::Left;
    TrapState clickState = TrapState::Armed;
    std::string timerLabel;
    uint32_t timerDeadline = 0;
    bool timerArmed = false;
    TrapState timerState = TrapState::Armed;
};

struct Engine;
// Runs between statements: jumps to a trap's label when it fires.
void pollTraps(Engine& e);
