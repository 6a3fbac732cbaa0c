// Loading and drawing the click-wait cursors. The picture code's tag loader and `drawImage` replace
// loadCursorPicture's decoding and drawCursorCell's body once they are merged; the callers stay.
#pragma once
#include <string>

#include "input/input_state.h"
#include "platform/platform.h"

struct Engine;

// Loads an image tag of the form [:mode[/cells,delay,loop];]name (BMP pictures). A missing or
// undecodable file is the fatal load error unless `placeholder` asks for a 2 x 2 black picture.
void loadCursorPicture(Engine& e, CursorPicture& pic, const std::string& tag, bool placeholder);
// Draws one cell at x, y on the target, transparent where the picture says so; returns the rectangle.
Rect drawCursorCell(Surface& target, const CursorPicture& pic, int cell, int x, int y);
