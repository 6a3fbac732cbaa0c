// Loading and drawing the click-wait cursors through the image tags and drawImage.
#pragma once
#include <string>

#include "engine/input_state.h"
#include "platform/platform.h"

struct Engine;

// Loads the cursor's image tag. A missing or broken picture is the image loader's fatal error,
// unless `placeholder` asks for an invisible stand-in instead.
void loadCursorPicture(Engine& e, CursorPicture& pic, const std::string& tag, bool placeholder);
// Draws one cell at x, y on the target, transparent where the picture says so; returns the rectangle.
Rect drawCursorCell(Surface& target, CursorPicture& pic, int cell, int x, int y);
