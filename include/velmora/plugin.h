/* Velmora plug-in interface.
 *
 * A plug-in is a shared library (name.so) in the game folder. A script names it as it would on
 * Windows ("snow.dll", "fx\wipe.dll"); the engine looks for the same name with the extension
 * ".so" beside it, inside the game folder only, and loads it when the player runs the game with
 * --allow-plugins. Each library is loaded once, on first use, and stays loaded until the engine
 * ends. Every entry is called on the engine's main thread.
 *
 * This header has two halves:
 *   1. the functions the engine exports, which a plug-in calls (link nothing: the engine's
 *      executable provides them when it loads the library);
 *   2. the entry points the engine looks up in a plug-in by name, with their argument orders.
 *      A plug-in defines the ones it needs with C linkage and default visibility (VELM_ENTRY).
 *
 * Pictures: the engine keeps every picture as 24-bit BGR pixels, rows bottom-up (the first row in
 * memory is the bottom row of the picture), each row padded to a multiple of 4 bytes. A drawing
 * context is a pointer to a VelmSurface that describes such a picture; it stays valid until the
 * next call into the engine. The pixel at (x, y), y counted from the top, starts at
 *     pixels + (height - 1 - y) * stride + x * 3          (blue, green, red).
 *
 * Strings are Shift-JIS, NUL-terminated. Coordinates are screen pixels.
 */
#ifndef VELMORA_PLUGIN_H
#define VELMORA_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define VELM_ENTRY __attribute__((visibility("default")))
#else
#define VELM_ENTRY
#endif

/* Bytes of the result string buffer handed to "VelmPlugInMain" and "Message", the terminating NUL
 * included. Text beyond it is cut. */
#define VELM_RESULT_CAPACITY 1024

/* Bytes of the path buffer KPAGetFile fills, the terminating NUL included. */
#define VELM_PATH_CAPACITY 260

/* A picture of the engine: see the layout above. */
typedef struct VelmSurface {
    int32_t width;
    int32_t height;
    int32_t stride;         /* bytes from one row to the next */
    unsigned char* pixels;  /* the bottom row first */
} VelmSurface;

/* A drawing context: the surface it draws into. */
typedef VelmSurface* VelmDC;

/* The main window: opaque; only ever handed back to the engine. */
typedef void* VelmWindow;

/* An area of the screen; right and bottom are inclusive. */
typedef struct VelmArea {
    int32_t left, top, right, bottom;
} VelmArea;

/* A picture copied out by AllocDIB: width, height, palette entries (0 for 24-bit pictures, 256 for
 * 8-bit ones; the palette itself is not returned) and the pixel rows (bottom-up, 4-byte aligned).
 * Release the rows with FreeDIB. */
typedef struct VelmDIB {
    int32_t width;
    int32_t height;
    int32_t paletteCount;
    void* pixels;
} VelmDIB;

/* ---- 1. Functions the engine exports ------------------------------------------------------- */

VelmDC VelmGetDestDC(void);  /* the display: what the window shows next */
VelmDC VelmGetSrcDC(void);   /* the composed scene */
VelmWindow VelmGetWindow(void);
/* Stores the screen size; returns the height. */
int VelmGetWindowSize(int* width, int* height);
/* Shows the display in the window. */
void VelmRefreshWindow(void);
/* Sleeps 2 ms and handles at most one pending window event; returns non-zero once the player has
 * confirmed closing the window (stop drawing and return then). */
int VelmDoEvents(void);
/* Copies the engine's default font name into name (at least 64 bytes); when the font is in the
 * engine's font list, stores its position there into *index (left unchanged otherwise). */
void VelmGetFontType(char* name, int* index);

/* Copies sprite n's whole bitmap (all cells, mask halves included) to dc at (0, 0). */
void BltSpriteTo(VelmDC dc, int n);
/* Copies the background at its own size to dc at (0, 0). */
void BltBGTo(VelmDC dc);
/* Visible width of one cell, height and cell count of sprite n; returns the cell count. */
int GetSpriteData(int n, int* width, int* height, int* cells);
/* Sets sprite n's cell and opacity (they stay set) and draws it into the scene at (x, y). */
void RenderSprite(int n, int cell, int x, int y, int opacity);
/* Copies the background into the display. */
void DrawBG(void);
/* The background drawn into the display centred at (x, y), scaled in percent, rotated in degrees. */
void DrawBG2(int x, int y, int scaleX, int scaleY, int rotation);
/* Sprite n drawn into the display at (x, y); cell and opacity (0..255) stay set. */
void DrawSP(int n, int cell, int opacity, int x, int y);
/* The same, scaled in percent and rotated in degrees about (x, y). */
void DrawSP2(int n, int cell, int opacity, int x, int y, int scaleX, int scaleY, int rotation);
/* Fills the display black / with a colour. */
void DrawClear(void);
void DrawFill(int r, int g, int b);
/* Loads an image tag; on failure all four fields of *out are 0. */
void AllocDIB(VelmDIB* out, const char* tag);
void FreeDIB(VelmDIB* in);
/* Finds a resource in the game's archives: 1 with the archive's path (VELM_PATH_CAPACITY bytes),
 * the offset of the entry's data and its unpacked length; 0 when no archive holds it. */
int KPAGetFile(const char* name, char* archivePath, int32_t* offset, int32_t* length);

/* ---- 2. Entry points the engine calls ------------------------------------------------------ */

/* exec_dll "lib.dll/parameter": instance is null; resultNumber and resultText (VELM_RESULT_CAPACITY
 * bytes) are read back by getret. Return 1 to have the whole window repainted from the display. */
typedef int (*VelmPlugInMainEntry)(void* instance, VelmWindow window, const char* parameter, int* resultNumber,
                                   char* resultText);

/* setlayer n, interval, "lib.dll/parameter": a layer that sprites with the tag "*n" place in the
 * scene. Initialize(parameter) runs when the game proper starts, Finalize() when the engine ends;
 * Timer() every `interval` ms while a visible sprite shows the layer (non-zero: redraw the screen);
 * Draw(pixels, area) draws into the scene's pixels (screen-sized, see the layout above) inside the
 * composed area only; Message(text, resultNumber, resultText) answers layermessage (non-zero:
 * redraw the screen). */
typedef int (*VelmLayerInitializeEntry)(const char* parameter);
typedef int (*VelmLayerFinalizeEntry)(void);
typedef int (*VelmLayerTimerEntry)(void);
typedef int (*VelmLayerDrawEntry)(unsigned char* scenePixels, const VelmArea* area);
typedef int (*VelmLayerMessageEntry)(const char* message, int* resultNumber, char* resultText);

/* Effect 99 with the mask "lib.dll/parameter": the whole transition. Draw the frames into the
 * display and show each with VelmRefreshWindow, for about `duration` ms. The engine copies the
 * area from the scene afterwards, so the last frame need not be exact. */
typedef int (*VelmEffectEntry)(VelmDC window, VelmDC display, VelmDC scene, unsigned char* displayPixels,
                               unsigned char* scenePixels, const VelmArea* area, const char* parameter, int duration);

/* dllfont "lib.dll": draws one character (two bytes and a NUL) of a text sprite in character
 * style 3. pixels holds width x height 32-bit values, rows from the top; per pixel the four bytes
 * in memory are coverage (0 transparent .. 255 opaque), red, green, blue. */
typedef int (*VelmFontEntry)(const char* character, uint32_t* pixels, int width, int height, int red, int green,
                             int blue, const char* face);

/* spi "lib.dll|ext": decodes pictures with that extension. source is a file path (flag 0, length
 * 0) or the file's bytes (flag 1, length bytes). On success return 0 and store two blocks
 * allocated with malloc (the engine frees them): *info holds a 40-byte bitmap information header
 * (little-endian: size 40, width, height, planes 1, bits 8 or 24, compression 0, image size,
 * 2 unused, colours used, 1 unused) followed by the palette (4 bytes an entry: blue, green, red,
 * 0), *pixels the rows bottom-up, 4-byte aligned. progress and userData are always 0. */
typedef int (*VelmGetPictureEntry)(const char* source, long length, unsigned int flag, void** info, void** pixels,
                                   void* progress, long userData);

/* arc "archive|lib.dll": an archive reader. GetFileInfo(archive, 0, name, 0x80, record) returns 0
 * when the archive holds name and stores a non-zero handle as the 32-bit value at byte 8 of the
 * 428-byte record; GetFile(archive, handle, folder, 0, 0, 0) then writes the file into folder
 * under the last component of name and returns 0. */
#define VELM_FILE_INFO_SIZE 428
typedef int (*VelmGetFileInfoEntry)(const char* archive, long offset, const char* name, unsigned int flag,
                                    void* record);
typedef int (*VelmGetFileEntry)(const char* archive, long handle, const char* folder, unsigned int flag,
                                void* progress, long userData);

/* soundpressplgin "ext|lib.dll": expand(source, source, destination) unpacks a packed sound file
 * into destination (a MIDI file for play, a WAV file otherwise); the engine plays what it finds
 * there afterwards (nothing there: the file cannot be opened). */
typedef int (*VelmExpandEntry)(const char* source, const char* sourceAgain, const char* destination);

#ifdef __cplusplus
}
#endif

#endif /* VELMORA_PLUGIN_H */
