/*
 * A user's program built from the Windows package alone: its header, one of
 * its import libraries, and its Pexan.dll beside the program. Talks to the
 * simulated reader over USB (CH375_SIM) and COM1. The last line is
 * "package caller: N passed, N failed".
 */
#include <stdio.h>
#include <string.h>

#include "pexan.h"

static int passed;
static int failed;

static void check(int ok, const char *what) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        printf("failed: %s\n", what);
    }
}

static void talk_to_reader(int16_t port, const char *name) {
    int16_t flag = -1;
    uint8_t text[32];
    printf("%s\n", name);
    memset(text, 0, sizeof text);
    check(open_reader(0, port, 9600) == 0, "open_reader");
    check(get_status(0, &flag) == 0 && flag == 1, "get_status finds the card");
    check(read_version(0, 18, text) == 0 && strcmp((const char *)text, "SIM-READER V2.10") == 0,
          "read_version");
    check(check_42(0) == 0, "check_42 on the SLE4442");
    check(close_reader() == 0, "close_reader");
}

int main(void) {
    char version[19];
    uint8_t bytes[2];
    char hex[] = "a51f";
    check(dll_version(version) == 0 && strcmp(version, "PXCARDDLL--VER1.21") == 0, "dll_version");
    check(asc_hex(hex, bytes, 2) == 0 && bytes[0] == 0xA5 && bytes[1] == 0x1F, "asc_hex");
    talk_to_reader(PEXAN_PORT_USB, "USB");
    talk_to_reader(0, "COM1");
    printf("package caller: %d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
