// The text renderer and page flow, and the message window: what the rest of the engine calls.
#pragma once
#include <array>
#include <cstddef>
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

// The backlog (backlog.cpp). A page is committed early, in pieces, once it holds this many bytes.
constexpr size_t maxBacklogPageBytes = size_t{1} << 20;
// Both lists emptied and the page being written cleared.
void clearBacklog(Engine& e);
// n = 0: the page being written; n >= 1: the n-th most recent committed page; null when none.
const std::string* backlogPageAt(const Engine& e, int32_t n);
const std::string* backlogTagAt(const Engine& e, int32_t n);
// The viewer (backlog_viewer.cpp): false, with the empty sound, when no page was committed.
bool openBacklogViewer(Engine& e);
void registerBacklogCommands(CommandTable& t);

// The read state and the modes (read_state.cpp).
void registerReadStateCommands(CommandTable& t);
// Writes kidoku.dat when the read state is tracked (with the global variables and at the end).
void saveReadState(Engine& e);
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
