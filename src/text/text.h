// The text renderer and page flow, and the message window: what the rest of the engine calls.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/text_state.h"
#include "platform/platform.h"

struct Engine;
struct CommandTable;

// Renders a Shift-JIS display string at the text cursor (renderer.cpp).
void displayText(Engine& e, const std::string& text);
// Page flow shared with the other text and button code.
void newLine(Engine& e);
void newPage(Engine& e);
void commitPage(Engine& e);
// Start-up (before the definition block): every text table to its built-in value.
void initTextTables(Engine& e);
// The engine reset of the window, the cursor, the text style and the backlog.
void resetText(Engine& e);
// Save files: the text's rows, both ways; the committed pages of the backlog kept with a save; the
// window made ready to play the loaded page again.
enum class SaveRow : int;
class Serializer;
void serializeTextRow(Engine& e, Serializer& s, SaveRow row);
void serializeBacklog(Engine& e, Serializer& s);
void rebuildMessageWindow(Engine& e);


void registerTextCommands(CommandTable& t);
void registerMessageWindowCommands(CommandTable& t);
