/* An archive reader for `arc`: the "TARC" format.
 *
 *   arc "extra.tar|tinyarc.dll"
 *   bg "inside.bmp", 1        ; not a loose file, not in arc.kpa: asked of tinyarc
 *
 * A TARC file: the four bytes "TARC", then entries: the name (NUL-terminated, as scripts spell it),
 * the length (4 bytes, little-endian) and the bytes.
 *
 * GetFileInfo(archive, 0, name, 0x80, record) returns 0 when the archive holds name, with a non-zero
 * handle (here the entry's number + 1) as the 32-bit value at byte 8 of the 428-byte record;
 * GetFile(archive, handle, folder, ...) writes the entry into folder under the last component of its
 * name and returns 0. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "velmora/plugin.h"

/* Walks the entries; calls visit(number, name, length, file) until it returns non-zero. */
static int walk(const char* archive, int (*visit)(long, const char*, uint32_t, FILE*, void*), void* context) {
    FILE* f = fopen(archive, "rb");
    if (!f) return 0;
    char magic[4], name[256];
    int found = 0;
    if (fread(magic, 1, 4, f) == 4 && memcmp(magic, "TARC", 4) == 0) {
        for (long number = 0; !found; ++number) {
            size_t n = 0;
            int c;
            while ((c = fgetc(f)) > 0 && n < sizeof name - 1) name[n++] = (char)c;
            name[n] = '\0';
            unsigned char len[4];
            if (c != 0 || fread(len, 1, 4, f) != 4) break;
            uint32_t length = len[0] | len[1] << 8 | len[2] << 16 | (uint32_t)len[3] << 24;
            long next = ftell(f) + (long)length;
            found = visit(number, name, length, f, context);
            if (fseek(f, next, SEEK_SET) != 0) break;
        }
    }
    fclose(f);
    return found;
}

struct Lookup {
    const char* name;
    long handle;
    const char* folder;
};

static int matchName(long number, const char* name, uint32_t length, FILE* f, void* context) {
    (void)length;
    (void)f;
    struct Lookup* l = context;
    if (strcmp(name, l->name) != 0) return 0;
    l->handle = number + 1;
    return 1;
}

static int extract(long number, const char* name, uint32_t length, FILE* f, void* context) {
    struct Lookup* l = context;
    if (number + 1 != l->handle) return 0;
    const char* last = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/') last = p + 1;
    char path[4096];
    snprintf(path, sizeof path, "%s%s", l->folder, last);
    FILE* out = fopen(path, "wb");
    if (!out) return -1;
    char buffer[4096];
    while (length > 0) {
        size_t n = fread(buffer, 1, length < sizeof buffer ? length : sizeof buffer, f);
        if (n == 0 || fwrite(buffer, 1, n, out) != n) break;
        length -= (uint32_t)n;
    }
    return fclose(out) == 0 && length == 0 ? 1 : -1;
}

VELM_ENTRY int GetFileInfo(const char* archive, long offset, const char* name, unsigned int flag, void* record) {
    (void)offset;
    (void)flag;
    struct Lookup l = {name, 0, NULL};
    if (!walk(archive, matchName, &l)) return 1;
    memset(record, 0, VELM_FILE_INFO_SIZE);
    memcpy((char*)record + 8, &(int32_t){(int32_t)l.handle}, 4);
    return 0;
}

VELM_ENTRY int GetFile(const char* archive, long handle, const char* folder, unsigned int flag, void* progress,
                       long userData) {
    (void)flag;
    (void)progress;
    (void)userData;
    struct Lookup l = {NULL, handle, folder};
    return walk(archive, extract, &l) == 1 ? 0 : 1;
}
