// What the player did since the waits last looked: the input record.
#pragma once
#include <cstdint>

struct InputState {
    bool leftClicked = false;
    bool rightClicked = false;
    int clickX = 0, clickY = 0;
    int pointerX = 0, pointerY = 0;
    int wheel = 0;       // accumulated wheel steps, > 0 away from the player
    int lastKey = 0;     // last key pressed (Key codes of the platform), 0 when taken
    uint32_t lastChar = 0;
};

struct Engine;
// Takes one platform event (if any) into the input record; returns whether there was one.
bool pumpOnce(Engine& e);
// Runs pumpOnce and then sleeps a few milliseconds: the body of every wait.
void waitStep(Engine& e, uint32_t sleepMs = 5);
// Waits for a left click, Return or space. Returns at once on a reset or quit request.
void clickWait(Engine& e, bool pageWait);
