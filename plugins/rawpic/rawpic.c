/* A picture decoder for `spi`: the "RAWP" format, chosen for being easy to write by hand.
 *
 *   spi "rawpic.dll|raw"
 *   bg "sky.raw", 1
 *
 * A RAWP file: the four bytes "RAWP", the width and the height (2 bytes each, little-endian), then
 * width x height pixels of red, green, blue, rows from the top.
 *
 * GetPicture gets a file path (flag 0) or the file's bytes (flag 1, length bytes) and returns 0 with
 * two blocks from malloc, which the engine frees: a 40-byte bitmap information header (no palette
 * for 24-bit pictures) and the pixel rows, bottom-up, blue-green-red, each padded to 4 bytes. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "velmora/plugin.h"

static void put32(unsigned char* p, uint32_t v) {
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

static unsigned char* readWholeFile(const char* path, long* size) {
    FILE* f = fopen(path, "rb");
    if (!f) return NULL;
    unsigned char* bytes = NULL;
    if (fseek(f, 0, SEEK_END) == 0 && (*size = ftell(f)) >= 0 && fseek(f, 0, SEEK_SET) == 0) {
        bytes = malloc((size_t)*size + 1);
        if (bytes && fread(bytes, 1, (size_t)*size, f) != (size_t)*size) {
            free(bytes);
            bytes = NULL;
        }
    }
    fclose(f);
    return bytes;
}

static int decode(const unsigned char* in, long size, void** info, void** pixels) {
    if (size < 8 || memcmp(in, "RAWP", 4) != 0) return 1;
    long w = in[4] | in[5] << 8, h = in[6] | in[7] << 8;
    if (w == 0 || h == 0 || size < 8 + w * h * 3) return 1;
    long stride = (w * 3 + 3) & ~3L;
    unsigned char* header = calloc(40, 1);
    unsigned char* rows = calloc((size_t)(stride * h), 1);
    if (!header || !rows) {
        free(header);
        free(rows);
        return 1;
    }
    put32(header, 40);
    put32(header + 4, (uint32_t)w);
    put32(header + 8, (uint32_t)h);
    header[12] = 1;  /* planes */
    header[14] = 24; /* bits per pixel */
    put32(header + 20, (uint32_t)(stride * h));
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x) {
            const unsigned char* rgb = in + 8 + (y * w + x) * 3;
            unsigned char* bgr = rows + (h - 1 - y) * stride + x * 3;
            bgr[0] = rgb[2];
            bgr[1] = rgb[1];
            bgr[2] = rgb[0];
        }
    *info = header;
    *pixels = rows;
    return 0;
}

VELM_ENTRY int GetPicture(const char* source, long length, unsigned int flag, void** info, void** pixels,
                          void* progress, long userData) {
    (void)progress;
    (void)userData;
    if (flag == 1) return decode((const unsigned char*)source, length, info, pixels);
    long size = 0;
    unsigned char* bytes = readWholeFile(source, &size);
    if (!bytes) return 1;
    int result = decode(bytes, size, info, pixels);
    free(bytes);
    return result;
}
