/*
 * Loads a click-wait cursor from an image tag into a CursorPicture, copying the cell count, cell
 * delay and animation mode that the cursor animation reads. It also draws one chosen cell and
 * returns the rectangle that cell covers.
 */
#include "input/cursor_picture.h"

#include "graphics/graphics.h"
#include "engine/engine.h"

void loadCursorPicture(Engine& e, CursorPicture& pic, const std::string& tag, bool placeholder) {
    pic = CursorPicture{};
    try {
        loadImageTag(e, pic.image, tag);
    } catch (const ScriptError&) {
        if (!placeholder) throw;
    }
    if (!pic.image.loaded()) {
        if (!placeholder) return;
        // A game without cursor pictures gets an invisible stand-in.
        pic.image.reset();
        pic.image.dib.create(2, 2);
        pic.image.mode = ModeLeftUp;
        return;
    }
    // A picture that reports no cells counts as one cell, which advanceCursor never animates.
    pic.cells = pic.image.cellCount > 0 ? pic.image.cellCount : 1;
    pic.cellDelay = pic.image.cellDelay;
    pic.loopMode = pic.image.animMode == AnimPingPong ? 2 : pic.image.animMode == AnimOnce ? 1 : 0;
}

Rect drawCursorCell(Surface& target, CursorPicture& pic, int cell, int x, int y) {
    pic.image.currentCell = cell;
    drawImage(pic.image, target, nullptr, x, y, target.width, target.height);
    return {x, y, x + pic.cellWidth() - 1, y + pic.image.height() - 1};
}
