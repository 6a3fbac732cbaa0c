/* An exec_dll plug-in: adds the comma-separated whole numbers of its parameter.
 *
 *   exec_dll "sum.dll/1,2,39"
 *   getret %0       ; 42
 *   getret $0       ; "1+2+39=42"
 *
 * The result registers are the two last arguments; the string holds VELM_RESULT_CAPACITY bytes. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "velmora/plugin.h"

VELM_ENTRY int VelmPlugInMain(void* instance, VelmWindow window, const char* parameter, int* resultNumber,
                              char* resultText) {
    (void)instance;
    (void)window;
    long total = 0;
    char text[VELM_RESULT_CAPACITY] = "";
    size_t used = 0;
    const char* p = parameter;
    while (*p) {
        char* end;
        long n = strtol(p, &end, 10);
        if (end == p) break; /* not a number: stop there */
        total += n;
        used += (size_t)snprintf(text + used, used < sizeof text ? sizeof text - used : 0, "%s%ld",
                                 p == parameter ? "" : "+", n);
        if (used >= sizeof text) used = sizeof text - 1;
        p = *end == ',' ? end + 1 : end;
        if (*end != ',') break;
    }
    *resultNumber = (int)total;
    snprintf(resultText, VELM_RESULT_CAPACITY, "%s=%ld", text, total);
    return 0; /* nothing drawn: no repaint needed */
}
