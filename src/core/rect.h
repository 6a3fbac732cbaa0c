// A rectangle of screen pixels with inclusive edges, as the scene code and the platform use them.
#pragma once

struct Rect {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return right < left || bottom < top; }
};
