/* A sound-press library: unpacks "VPK1" sound files for `play` and `wave`.
 *
 *   soundpressplgin "vpk|unpack.dll"
 *   wave "ring.vpk"          ; unpacked to a WAV file in the temporary folder, then played
 *
 * A VPK1 file: the four bytes "VPK1", then the sound file's bytes, each XOR 0x5A (a stand-in for a
 * real compression). expand(source, source, destination) writes the sound file to destination and
 * returns 0; the engine plays what it finds there. */
#include <stdio.h>
#include <string.h>

#include "velmora/plugin.h"

VELM_ENTRY int expand(const char* source, const char* sourceAgain, const char* destination) {
    (void)sourceAgain;
    FILE* in = fopen(source, "rb");
    if (!in) return 1;
    char magic[4];
    int ok = fread(magic, 1, 4, in) == 4 && memcmp(magic, "VPK1", 4) == 0;
    FILE* out = ok ? fopen(destination, "wb") : NULL;
    if (out) {
        int c;
        while ((c = fgetc(in)) != EOF) fputc(c ^ 0x5A, out);
        ok = fclose(out) == 0;
    }
    fclose(in);
    return ok && out ? 0 : 1;
}
