// The input's rows of a save file: the right click's on/off switch (rmode), the two click-wait cursors and the button
// picture of btndef; and their pictures loaded again after a load.
#include "engine/engine.h"
#include "engine/save_state.h"
#include "graphics/graphics.h"
#include "input/waits.h"

void serializeInputRow(Engine& e, Serializer& s, SaveRow row) {
    InputState& in = e.input;
    switch (row) {
    case SaveRow::RightClickMode: s.i32(in.rightClickEnabled); break;
    case SaveRow::CursorTags:
        for (ClickCursor& c : in.cursors) s.str(c.tag);
        break;
    case SaveRow::CursorPlacement: {
        for (ClickCursor& c : in.cursors) s.boolean(c.relative);
        for (ClickCursor& c : in.cursors) {
            int32_t x = c.x;
            s.i32(x);
            c.x = x;
        }
        for (ClickCursor& c : in.cursors) {
            int32_t y = c.y;
            s.i32(y);
            c.y = y;
        }
        break;
    }
    case SaveRow::ButtonImage: s.str(e.buttons.imageName); break;
    default: break;
    }
}

void rebuildInput(Engine& e) {
    reloadCursors(e);
    ButtonTable& b = e.buttons;
    b.image.reset();
    if (!b.imageName.empty()) loadImageTag(e, b.image, b.imageName);
}
