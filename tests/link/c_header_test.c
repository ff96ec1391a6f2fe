/* The public header compiles as C and the library links from C. */
#include <stdio.h>
#include <string.h>

#include "pexan.h"

int main(void) {
    char version[19];
    char text[5];
    const uint8_t bytes[2] = {0x0A, 0xFF};
    uint8_t back[2] = {0, 0};
    char hex[] = "0aff";
    int16_t flag = 1;

    if (dll_version(version) != 0 || strcmp(version, "PXCARDDLL--VER1.21") != 0) return 1;
    if (hex_asc(bytes, text, 2) != 0 || strcmp(text, "0AFF") != 0) return 2;
    if (asc_hex(hex, back, 2) != 0 || back[0] != 0x0A || back[1] != 0xFF) return 3;
    if (get_status(0, &flag) != PEXAN_E_LINK || flag != 0) return 4; /* nothing is open */
    puts("C consumer ok");
    return 0;
}
