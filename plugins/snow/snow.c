/* A layer plug-in: snow falling over the scene.
 *
 *   setlayer 0, 50, "snow.dll/7,120"   ; layer 0, a timer call every 50 ms, seed 7, 120 flakes
 *   game
 *   *start
 *   lsp 10, "*0", 0, 0                ; sprite 10 places the layer at its depth
 *   layermessage 0, "wind 2"          ; flakes drift 2 pixels a step to the right
 *   layermessage 0, "count"           ; getret %0 gives the number of flakes
 *
 * Timer moves the flakes and asks for a redraw; Draw paints them into the scene's pixels, inside
 * the area being composed only (the engine composes changed areas, not always the whole screen). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "velmora/plugin.h"

#define MAX_FLAKES 1000

static struct {
    int x, y, speed, size;
} flakes[MAX_FLAKES];
static int flakeCount, wind, width = 640, height = 480;
static unsigned seed = 1;

/* A small generator of our own, so that the same seed gives the same snow everywhere. */
static int next(int range) {
    seed = seed * 1103515245u + 12345u;
    return (int)((seed >> 16) & 0x7FFF) % range;
}

VELM_ENTRY int Initialize(const char* parameter) {
    int s = 1, count = 100;
    sscanf(parameter, "%d,%d", &s, &count);
    seed = (unsigned)s;
    flakeCount = count < 0 ? 0 : count > MAX_FLAKES ? MAX_FLAKES : count;
    VelmGetWindowSize(&width, &height);
    for (int i = 0; i < flakeCount; ++i) {
        flakes[i].x = next(width);
        flakes[i].y = next(height);
        flakes[i].speed = 1 + next(4);
        flakes[i].size = 1 + next(3);
    }
    return 0;
}

VELM_ENTRY int Finalize(void) {
    flakeCount = 0;
    return 0;
}

VELM_ENTRY int Timer(void) {
    for (int i = 0; i < flakeCount; ++i) {
        flakes[i].y += flakes[i].speed;
        flakes[i].x = (flakes[i].x + wind + width) % width;
        if (flakes[i].y >= height) {
            flakes[i].y = 0;
            flakes[i].x = next(width);
        }
    }
    return 1; /* the flakes moved: redraw the screen */
}

/* Paints one flake, a white square, clipped to the area. Rows are bottom-up. */
static void paint(unsigned char* pixels, int stride, const VelmArea* a, int x0, int y0, int size) {
    for (int y = y0; y < y0 + size; ++y) {
        if (y < a->top || y > a->bottom) continue;
        unsigned char* row = pixels + (size_t)(height - 1 - y) * (size_t)stride;
        for (int x = x0; x < x0 + size; ++x)
            if (x >= a->left && x <= a->right) memset(row + x * 3, 255, 3);
    }
}

VELM_ENTRY int Draw(unsigned char* pixels, const VelmArea* area) {
    int stride = ((width * 3) + 3) & ~3; /* the scene is screen-sized, 24-bit */
    for (int i = 0; i < flakeCount; ++i) paint(pixels, stride, area, flakes[i].x, flakes[i].y, flakes[i].size);
    return 0;
}

VELM_ENTRY int Message(const char* message, int* resultNumber, char* resultText) {
    if (strncmp(message, "wind ", 5) == 0) {
        wind = atoi(message + 5);
        return 0;
    }
    if (strcmp(message, "count") == 0) {
        *resultNumber = flakeCount;
        snprintf(resultText, VELM_RESULT_CAPACITY, "%d flakes", flakeCount);
        return 0;
    }
    *resultNumber = -1; /* a message this layer does not know */
    return 0;
}
