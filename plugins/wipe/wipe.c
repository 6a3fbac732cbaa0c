/* An effect-99 library: a circular wipe that opens from the middle of the area.
 *
 *   bg "night.bmp", 99, 600, "wipe.dll"          ; open from the middle, over 600 ms
 *   bg "day.bmp", 99, 600, "wipe.dll/100,50"     ; open from (100, 50)
 *
 * The engine hands over the whole transition: the old picture is in the display, the new one in the
 * scene. Each frame copies the scene's pixels inside a growing circle into the display and shows it;
 * VelmDoEvents keeps the window alive (it sleeps 2 ms) and says when the player closed it. Afterwards
 * the engine copies the whole area from the scene, so the last frame need not be exact. */
#include <stdio.h>
#include <string.h>

#include "velmora/plugin.h"

#define FRAME_MS 20

static void copyInside(VelmDC from, VelmDC to, const VelmArea* a, long cx, long cy, long radius) {
    for (int y = a->top; y <= a->bottom; ++y) {
        long dy = y - cy;
        const unsigned char* src = from->pixels + (size_t)(from->height - 1 - y) * (size_t)from->stride;
        unsigned char* dst = to->pixels + (size_t)(to->height - 1 - y) * (size_t)to->stride;
        for (int x = a->left; x <= a->right; ++x) {
            long dx = x - cx;
            if (dx * dx + dy * dy <= radius * radius) memcpy(dst + x * 3, src + x * 3, 3);
        }
    }
}

VELM_ENTRY int Effect(VelmDC window, VelmDC display, VelmDC scene, unsigned char* displayPixels,
                      unsigned char* scenePixels, const VelmArea* area, const char* parameter, int duration) {
    (void)window;
    (void)displayPixels;
    (void)scenePixels;
    long cx = (area->left + area->right) / 2, cy = (area->top + area->bottom) / 2;
    sscanf(parameter, "%ld,%ld", &cx, &cy);
    /* The farthest corner of the area from the centre decides the last radius. */
    long far = 0;
    for (int k = 0; k < 4; ++k) {
        long dx = (k & 1 ? area->right : area->left) - cx, dy = (k & 2 ? area->bottom : area->top) - cy;
        if (dx * dx + dy * dy > far) far = dx * dx + dy * dy;
    }
    long last = 1;
    while (last * last < far) ++last;
    int frames = duration / FRAME_MS;
    for (int f = 1; f <= frames; ++f) {
        copyInside(scene, display, area, cx, cy, last * f / frames);
        VelmRefreshWindow();
        for (int t = 0; t < FRAME_MS / 2; ++t)
            if (VelmDoEvents()) return 0; /* the player closed the window */
    }
    return 0;
}
