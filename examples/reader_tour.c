/* A first look at the library: open the reader on a serial device path,
 * ask for its status and version, sound the buzzer, close. */
#include <stdio.h>
#include <string.h>

#include "pexan.h"

int main(int argc, char **argv) {
    const char *path = argc > 1 ? argv[1] : "/dev/ttyS0";
    int16_t rc, flag = 0;
    uint8_t version[32];
    char library[19];

    dll_version(library);
    printf("library       %s\n", library);
    rc = open_reader_path(0, path, 9600);
    printf("open_reader   %s at 9600 baud -> %d\n", path, rc);
    if (rc != 0) return 1;
    rc = get_status(0, &flag);
    printf("get_status    -> %d, %s\n", rc, flag ? "a card is in the reader" : "no card");
    memset(version, 0, sizeof version);
    rc = read_version(0, (int16_t)(sizeof version - 1), version);
    printf("read_version  -> %d, \"%s\"\n", rc, (const char *)version);
    rc = cmd_beep(0, 25);
    printf("cmd_beep      250 ms -> %d\n", rc);
    rc = close_reader();
    printf("close_reader  -> %d\n", rc);
    return 0;
}
