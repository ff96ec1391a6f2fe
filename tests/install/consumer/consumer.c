/* Links the installed library: opens the reader, names the card, reads it. */
#include <stdio.h>

#include <pexan.h>

int main(int argc, char **argv) {
    uint8_t header[4];
    int16_t flag = 0, family;
    if (argc < 2) return 2;
    if (open_reader_path(0, argv[1], 9600) != 0) return 1;
    if (get_status(0, &flag) != 0 || flag != 1) return 1;
    family = check_cardtype(0);
    if (read_42(0, 0, 4, header) != 0) return 1;
    printf("family %d header %02X %02X %02X %02X\n", family, header[0], header[1], header[2], header[3]);
    return close_reader() == 0 && family == 0x35 ? 0 : 1;
}
