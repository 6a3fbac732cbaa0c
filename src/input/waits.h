// The waits every part of the engine uses: the click wait with its animated cursor and the timed wait.
#pragma once
#include <cstdint>

#include "engine/input_state.h"

struct Engine;

// Whether the player is holding the skip key (Ctrl, or Ctrl+Alt after `ctrlalt`).
bool skipKeyHeld(Engine& e);

// The click wait. cursor: -1 none, 0 the `@` cursor, 1 the `\` cursor, placed from (anchorX, anchorY)
// when relative. Returns when the player clicked, or at once on Ctrl, skip mode or a reset request.
void clickWait(Engine& e, int cursor, int anchorX, int anchorY);
// The text's click (`@`) and page (`\`) waits at the text position the renderer last set.
void clickWait(Engine& e, bool pageWait);
// Waits ms; a skippable wait also ends on a left click, Ctrl or skip mode; any wait ends when Enter is
// pressed and released. Returns true when it ended early.
bool timedWait(Engine& e, int32_t ms, bool skippable);

// The automatic mode's wait after a text (per character of the last display when its time is
// negative), and whether it has passed since `start` with the voice ended: it then ends a click
// wait or a text-button wait.
int64_t autoModeWait(Engine& e);
bool autoModeDue(Engine& e, uint32_t start, uint32_t now);

// Loads the default cursors (reset and start-up): missing files give small placeholders.
void loadDefaultCursors(Engine& e);
// Once a click or button wait has lasted more than a second, the files every save slot shares are
// written (once per wait: `saved` remembers it).
void saveDuringLongWait(Engine& e, uint32_t start, uint32_t now, bool& saved);
// Loads both click-wait cursors from their tags (the standard pictures where none was set); a
// picture that cannot be loaded becomes an invisible stand-in.
void reloadCursors(Engine& e);
// Save files: the input's rows, both ways.
enum class SaveRow : int;
class Serializer;
void serializeInputRow(Engine& e, Serializer& s, SaveRow row);
// The cursors and the button picture loaded again from the tags a save file gave.
void rebuildInput(Engine& e);
