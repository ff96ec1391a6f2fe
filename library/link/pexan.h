/*
 * Pexan: driver for a desktop contact memory card reader.
 *
 * A flat C interface. Every buffer belongs to the caller and is filled in
 * place; nothing is allocated across a call. The library serves exactly one
 * reader connection per process, opened by open_reader() or
 * open_reader_path() and closed by close_reader(). Calls that talk to the
 * reader block until the answer is complete or a time-out has passed
 * (720 ms per missing byte on a serial link, 3000 ms on USB); they must not
 * overlap. Only encrypt() and decrypt() may run on any thread at any time.
 *
 * Results: 0 is success, 1 to 255 is the reader's own status byte passed
 * through, a negative value is a library error (see "Status codes").
 *
 * The first parameter `device` of the reader and card functions is the
 * device address that get_address() reports; it is accepted for
 * compatibility and never read.
 */
#ifndef PEXAN_H
#define PEXAN_H

#include <stdint.h>

#include "pexan_version.h"

#if defined(_WIN32)
#  if defined(PEXAN_BUILDING)
#    define PEXAN_API __declspec(dllexport)
#  else
#    define PEXAN_API __declspec(dllimport)
#  endif
#else
#  if defined(PEXAN_BUILDING)
#    define PEXAN_API __attribute__((visibility("default")))
#  else
#    define PEXAN_API
#  endif
#endif

/* Calling convention of every export: __stdcall on 32-bit Windows (the
 * callee removes its arguments), exported under the plain name; empty
 * everywhere else, where there is one convention. A caller declaring its
 * own function pointers must use it. */
#if defined(_WIN32) && (defined(_M_IX86) || defined(__i386__))
#  define PEXAN_CALL __stdcall
#else
#  define PEXAN_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @defgroup codes Status codes
 * Negative results of the library. Reader status bytes (1 to 255) are
 * passed through uninterpreted, except 249 (0xF9), "no card", by
 * get_status().
 * @{
 */
#define PEXAN_OK                 0
#define PEXAN_E_LINK            (-3)  /**< write failed or the answer is malformed */
#define PEXAN_E_ACCESS          (-5)  /**< the port is held by another open */
#define PEXAN_E_REFUSED_LENGTH  (-6)  /**< a length the card cannot take */
#define PEXAN_E_TIMEOUT         (-7)  /**< more than 720 ms without an awaited byte */
#define PEXAN_E_READ            (-8)  /**< read failed (also the read exports' own code) */
#define PEXAN_E_WRITE           (-9)  /**< an SLE write or PSC change failed */
#define PEXAN_E_CARD_TEST       (-10) /**< the card is not of the family tested */
#define PEXAN_E_PSC             (-15) /**< the PSC was not accepted */
#define PEXAN_E_NO_BAUD         (-18) /**< check_baud(): no rate answered */
#define PEXAN_E_NOT_HEX         (-18) /**< the same code from the hex functions */
#define PEXAN_E_OPEN            (-32) /**< the port or USB device cannot be opened */
#define PEXAN_E_GET_SETTINGS    (-33) /**< the port's settings cannot be read */
#define PEXAN_E_SET_SETTINGS    (-34) /**< the port refuses the settings */
#define PEXAN_E_CLOSE           (-35) /**< the port could not be closed */
#define PEXAN_E_RANGE           (-48) /**< an address or size out of range */
/** Port selector of open_reader() and check_baud() for USB. */
#define PEXAN_PORT_USB          100

/**
 * The result @p code in words, as the pexan tool prints it: "success" for
 * 0, a sentence per library code above, "the reader answered status 249
 * (no card)", "the reader refused the request" for any other reader status
 * 1-255, and "the library reported an unknown failure" for other values.
 * -8 reads "reading from the reader failed" (the card exports use it for
 * any failed card read or EEPROM write) and -18 "the text is not hex
 * digits" (from check_baud() it means no rate answered).
 * @return a static, zero-terminated English sentence; never NULL. Safe on
 *         any thread.
 */
PEXAN_API const char *PEXAN_CALL pexan_status_text(int code);
/** @} */

/**
 * @defgroup connection Connection
 * Opening and closing the one reader connection, baud rates, identity.
 * @{
 */

/**
 * Open the reader.
 * @param device  Ignored.
 * @param port    0-19 for COM1-COM20, PEXAN_PORT_USB for USB; any other
 *                value opens COM1. On Linux COMn is the device named by the
 *                environment variable PEXAN_COMn, else /dev/ttyS(n-1).
 * @param baud    Line rate, used unchanged (ignored on USB).
 * @return 0, -5 (port held elsewhere), -32 (cannot open), -33 (settings
 *         unreadable), -34 (settings refused). On failure no port is open.
 */
PEXAN_API int16_t PEXAN_CALL open_reader(int16_t device, int16_t port, int32_t baud);

/**
 * Open the reader on the serial port at a device path, with the same
 * settings and results as open_reader().
 */
PEXAN_API int16_t PEXAN_CALL open_reader_path(int16_t device, const char *path, int32_t baud);

/**
 * Close the connection.
 * @return 0, or -35 when a serial port was not open or could not be closed
 *         (closing USB always gives 0).
 */
PEXAN_API int16_t PEXAN_CALL close_reader(void);

/**
 * Find the rate at which the reader answers, trying 9600, 115200, 19200,
 * 28800, 38400, 57600, 4800, 2400 and 1200 in turn. The port is closed on
 * return.
 * @return the rate found, an open_reader() code, or -18 when none answered.
 */
PEXAN_API int32_t PEXAN_CALL check_baud(int16_t port, int16_t device);

/**
 * Store a new line rate in the reader. The host port keeps its rate until it
 * is opened again. Unlisted rates store the code of 9600.
 * @return 0, a reader status, or a link code.
 */
PEXAN_API int16_t PEXAN_CALL set_baud(int16_t device, int32_t baud);

/** The reader address. Always 0. */
PEXAN_API int16_t PEXAN_CALL get_address(void);

/** Change the reader address. Sends nothing and returns 0. */
PEXAN_API int16_t PEXAN_CALL mod_address(int16_t device, int16_t new_address);

/**
 * Why the last open of the reader failed, in words for people: after
 * open_reader(), open_reader_path() or check_baud() gave a code because the
 * port or USB device could not be opened (for example "permission denied"),
 * copies that reason into @p text, cut to @p size - 1 bytes and always
 * terminated when @p size > 0. A successful open clears it.
 * @param text  Caller's buffer, or NULL to ask for the length only.
 * @param size  Size of @p text in bytes.
 * @return the length of the whole reason (0 when there is none), so a
 *         result of @p size or more means the copy was cut.
 */
PEXAN_API int32_t PEXAN_CALL pexan_last_open_error(char *text, int32_t size);

/**
 * Copy the library's version text "PXCARDDLL--VER1.21" and its terminating
 * zero (19 bytes) into @p buffer. Returns 0.
 */
PEXAN_API int16_t PEXAN_CALL dll_version(char *buffer);
/** @} */

/**
 * @defgroup reader Reader commands
 * The reader itself and its card slot. Each returns 0, a reader status
 * 1-255, or a link code (-3, -7, -8).
 * @{
 */

/**
 * Ask whether a card is in the reader.
 * @param flag  Always written: 1 a card is present, 0 no card or failure.
 * @return 0 with or without a card, else the failure.
 */
PEXAN_API int16_t PEXAN_CALL get_status(int16_t device, int16_t *flag);

/**
 * Read the reader's version text (no terminating zero is added).
 * @param size    Room in @p buffer; an answer longer than this is a
 *                malformed answer (-3) and nothing is copied.
 * @param buffer  Receives the answer's bytes.
 */
PEXAN_API int16_t PEXAN_CALL read_version(int16_t device, int16_t size, uint8_t *buffer);

/**
 * Sound the buzzer for @p duration units of 10 ms (0 to 3276); the answer
 * is read after that time. Other durations give -48 and send nothing.
 */
PEXAN_API int16_t PEXAN_CALL cmd_beep(int16_t device, int16_t duration);

/** Power the card up. */
PEXAN_API int16_t PEXAN_CALL power_on(int16_t device);
/** Power the card down. */
PEXAN_API int16_t PEXAN_CALL power_off(int16_t device);
/** Eject the card. */
PEXAN_API int16_t PEXAN_CALL eject_card(int16_t device);
/** @} */

/**
 * @defgroup hex Hex text
 * Conversions that need no reader.
 * @{
 */

/**
 * Convert 2 x @p count hex digits of @p text into @p count bytes. Turns
 * every lowercase letter of the whole text to upper case in place first.
 * @return 0, or -18 at the first character that is not a hex digit (bytes
 *         before it stay written).
 */
PEXAN_API int16_t PEXAN_CALL asc_hex(char *text, uint8_t *bytes, int32_t count);

/**
 * Write @p count bytes as 2 x @p count capital hex digits and a zero.
 * A count of 0 or less writes only the zero. Returns 0.
 */
PEXAN_API int16_t PEXAN_CALL hex_asc(const uint8_t *bytes, char *text, int32_t count);

/** Copy @p count bytes; the areas must not overlap. Returns 0. */
PEXAN_API int16_t PEXAN_CALL asc_asc(const uint8_t *source, uint8_t *destination, uint32_t count);
/** @} */

/**
 * @defgroup sle4442 SLE4442 cards
 * 256 bytes of main memory, 32 protection bits, a 3-byte PSC. Failures
 * give -8 (reads), -9 (writes, PSC change), -15 (PSC not accepted) or -10
 * (card test).
 * @{
 */
/** Read @p length bytes from @p address (0-255) into @p out. */
PEXAN_API int16_t PEXAN_CALL read_42(int16_t device, uint16_t address, int16_t length, uint8_t *out);
/** Write @p length bytes of @p data at @p address (0-255). */
PEXAN_API int16_t PEXAN_CALL write_42(int16_t device, uint16_t address, int16_t length, const uint8_t *data);
/** As write_42() with the bytes given as hex text (at most 256 bytes);
 *  the text is turned to upper case in place. */
PEXAN_API int16_t PEXAN_CALL write_42_hex(int16_t device, uint16_t address, int16_t length, char *text);
/** Read @p length bytes of protection memory from its start (4 covers it). */
PEXAN_API int16_t PEXAN_CALL readp_42(int16_t device, int16_t length, uint8_t *out);
/** Protect @p length bytes from @p address (within 0-31), presenting
 *  their current values in @p data. */
PEXAN_API int16_t PEXAN_CALL writep_42(int16_t device, uint16_t address, int16_t length, const uint8_t *data);
/** Present the PSC (3 bytes). */
PEXAN_API int16_t PEXAN_CALL comp_key(int16_t device, int16_t length, const uint8_t *psc);
/** As comp_key() with hex text (at most 6 bytes), upper-cased in place. */
PEXAN_API int16_t PEXAN_CALL comp_key_hex(int16_t device, int16_t length, char *text);
/** Write a new PSC (3 bytes); needs an accepted PSC first. */
PEXAN_API int16_t PEXAN_CALL modify_key(int16_t device, int16_t length, const uint8_t *new_psc);
/** As modify_key() with hex text (at most 6 bytes), upper-cased in place. */
PEXAN_API int16_t PEXAN_CALL modify_key_hex(int16_t device, int16_t length, char *text);
/** Read the 3 PSC bytes (00 00 00 until a PSC was accepted); @p length is
 *  not used. */
PEXAN_API int16_t PEXAN_CALL read_key(int16_t device, int16_t length, uint8_t *out);
/** Read the number of PSC attempts left (set bits of the error counter). */
PEXAN_API int16_t PEXAN_CALL read_counter(int16_t device, int16_t *out);
/** 0 when the card's header reads A2 13 10 91, else -10. */
PEXAN_API int16_t PEXAN_CALL check_42(int16_t device);
/** @} */

/**
 * @defgroup sle4428 SLE4428 cards
 * 1024 bytes, a protection bit per byte, a 2-byte PSC at 1022-1023.
 * @{
 */
/** Read @p length bytes from @p address (0-1023). */
PEXAN_API int16_t PEXAN_CALL read_28(int16_t device, uint16_t address, int16_t length, uint8_t *out);
/** Write @p length bytes at @p address (0-1023). */
PEXAN_API int16_t PEXAN_CALL write_28(int16_t device, uint16_t address, int16_t length, const uint8_t *data);
/** Read data and protection of @p length addresses: 2 bytes per address
 *  into @p out (2 x @p length bytes). */
PEXAN_API int16_t PEXAN_CALL readp_28(int16_t device, uint16_t address, int16_t length, uint8_t *out);
/** Write @p length bytes at @p address with protection. */
PEXAN_API int16_t PEXAN_CALL writep_28(int16_t device, uint16_t address, int16_t length, const uint8_t *data);
/** Present the PSC (2 bytes). */
PEXAN_API int16_t PEXAN_CALL comp_key28(int16_t device, int16_t length, const uint8_t *psc);
/** Write a new PSC (2 bytes at 1022). */
PEXAN_API int16_t PEXAN_CALL modify_key28(int16_t device, int16_t length, const uint8_t *new_psc);
/** Read the PSC; @p length must be 2, else -6. */
PEXAN_API int16_t PEXAN_CALL read_key28(int16_t device, int16_t length, uint8_t *out);
/** Read the number of PSC attempts left. */
PEXAN_API int16_t PEXAN_CALL read_counter28(int16_t device, int16_t *out);
/** 0 when the card's header reads 92 23 10 91, else -10. */
PEXAN_API int16_t PEXAN_CALL check_28(int16_t device);
/** @} */

/**
 * @defgroup eeprom I2C EEPROM cards
 * 24C01A (128 bytes) to 24C64 (8192 bytes), one read, write and check
 * function per family. Addresses and lengths are sent to the reader as
 * given (the card decides what lies beyond its size); reads go in requests
 * of 48 bytes, writes of 44, and the first failed request ends the
 * transfer with the requests before it done. None powers the card on.
 * @{
 */
/** Read @p length bytes of a 24C01A (128 bytes) from @p address into
 *  @p out (room for @p length bytes). @return 0, or -8 on any failure. */
PEXAN_API int16_t PEXAN_CALL read_24c01a(int16_t device, uint16_t address, int16_t length, uint8_t *out);
/** Write @p length bytes of @p data at @p address of a 24C01A.
 *  @return 0, or -8 on any failure (the same code as reads). */
PEXAN_API int16_t PEXAN_CALL write_24c01a(int16_t device, uint16_t address, int16_t length, const uint8_t *data);
/** Whether the card is exactly a 24C01A: its top byte (127) is written
 *  without changing a lower cell, while one written at 255 does; every
 *  byte written is written back. @return 0 when it is, -10 otherwise or
 *  when an exchange failed. */
PEXAN_API int16_t PEXAN_CALL check_24c01a(int16_t device);
/** Read @p length bytes of a 24C02 (256 bytes) from @p address into
 *  @p out (room for @p length bytes). @return 0, or -8 on any failure. */
PEXAN_API int16_t PEXAN_CALL read_24c02(int16_t device, uint16_t address, int16_t length, uint8_t *out);
/** Write @p length bytes of @p data at @p address of a 24C02.
 *  @return 0, or -8 on any failure (the same code as reads). */
PEXAN_API int16_t PEXAN_CALL write_24c02(int16_t device, uint16_t address, int16_t length, const uint8_t *data);
/** Whether the card is exactly a 24C02: its top byte (255) is written
 *  without changing a lower cell, while one written at 511 does; every
 *  byte written is written back. @return 0 when it is, -10 otherwise or
 *  when an exchange failed. */
PEXAN_API int16_t PEXAN_CALL check_24c02(int16_t device);
/** Read @p length bytes of a 24C04 (512 bytes) from @p address into
 *  @p out (room for @p length bytes). @return 0, or -8 on any failure. */
PEXAN_API int16_t PEXAN_CALL read_24c04(int16_t device, uint16_t address, int16_t length, uint8_t *out);
/** Write @p length bytes of @p data at @p address of a 24C04.
 *  @return 0, or -8 on any failure (the same code as reads). */
PEXAN_API int16_t PEXAN_CALL write_24c04(int16_t device, uint16_t address, int16_t length, const uint8_t *data);
/** Whether the card is exactly a 24C04: its top byte (511) is written
 *  without changing a lower cell, while one written at 1023 does; every
 *  byte written is written back. @return 0 when it is, -10 otherwise or
 *  when an exchange failed. */
PEXAN_API int16_t PEXAN_CALL check_24c04(int16_t device);
/** Read @p length bytes of a 24C08 (1024 bytes) from @p address into
 *  @p out (room for @p length bytes). @return 0, or -8 on any failure. */
PEXAN_API int16_t PEXAN_CALL read_24c08(int16_t device, uint16_t address, int16_t length, uint8_t *out);
/** Write @p length bytes of @p data at @p address of a 24C08.
 *  @return 0, or -8 on any failure (the same code as reads). */
PEXAN_API int16_t PEXAN_CALL write_24c08(int16_t device, uint16_t address, int16_t length, const uint8_t *data);
/** Whether the card is exactly a 24C08: its top byte (1023) is written
 *  without changing a lower cell, while one written at 2047 does; every
 *  byte written is written back. @return 0 when it is, -10 otherwise or
 *  when an exchange failed. */
PEXAN_API int16_t PEXAN_CALL check_24c08(int16_t device);
/** Read @p length bytes of a 24C16 (2048 bytes) from @p address into
 *  @p out (room for @p length bytes). @return 0, or -8 on any failure. */
PEXAN_API int16_t PEXAN_CALL read_24c16(int16_t device, uint16_t address, int16_t length, uint8_t *out);
/** Write @p length bytes of @p data at @p address of a 24C16.
 *  @return 0, or -8 on any failure (the same code as reads). */
PEXAN_API int16_t PEXAN_CALL write_24c16(int16_t device, uint16_t address, int16_t length, const uint8_t *data);
/** Whether the card is exactly a 24C16: its top byte (2047) is written
 *  without changing a lower cell, while one written at 4095 does; every
 *  byte written (and byte 15, which the larger probe's address can reach)
 *  is written back. @return 0 when it is, -10 otherwise or when an
 *  exchange failed. */
PEXAN_API int16_t PEXAN_CALL check_24c16(int16_t device);
/** Read @p length bytes of a 24C32 (4096 bytes) from @p address into
 *  @p out (room for @p length bytes). @return 0, or -8 on any failure. */
PEXAN_API int16_t PEXAN_CALL read_24c32(int16_t device, uint16_t address, int16_t length, uint8_t *out);
/** Write @p length bytes of @p data at @p address of a 24C32.
 *  @return 0, or -8 on any failure (the same code as reads). */
PEXAN_API int16_t PEXAN_CALL write_24c32(int16_t device, uint16_t address, int16_t length, const uint8_t *data);
/** Whether the card is exactly a 24C32: its top byte (4095) is written
 *  without changing a lower cell, while one written at 8191 does; every
 *  byte written is written back. @return 0 when it is, -10 otherwise or
 *  when an exchange failed. */
PEXAN_API int16_t PEXAN_CALL check_24c32(int16_t device);
/** Read @p length bytes of a 24C64 (8192 bytes) from @p address into
 *  @p out (room for @p length bytes). @return 0, or -8 on any failure. */
PEXAN_API int16_t PEXAN_CALL read_24c64(int16_t device, uint16_t address, int16_t length, uint8_t *out);
/** Write @p length bytes of @p data at @p address of a 24C64.
 *  @return 0, or -8 on any failure (the same code as reads). */
PEXAN_API int16_t PEXAN_CALL write_24c64(int16_t device, uint16_t address, int16_t length, const uint8_t *data);
/** Whether the card holds at least 8192 bytes, by writing its top byte
 *  and checking that no lower cell changed; every byte written is written
 *  back. @return 0 when it does, -10 otherwise or when an exchange failed. */
PEXAN_API int16_t PEXAN_CALL check_24c64(int16_t device);
/** @} */

/**
 * @defgroup at45 AT45D041 flash cards
 * 2048 pages of 264 bytes, addressed by page and offset; a run continues
 * into the next page.
 * @{
 */
/** Read @p length bytes from (@p page, @p offset). 0 or -8. */
PEXAN_API int16_t PEXAN_CALL read_45d041(int16_t device, uint16_t page, uint16_t offset, int32_t length, uint8_t *out);
/** Write @p length bytes at (@p page, @p offset). 0, -48 (range or no
 *  card), or the failing exchange's code. */
PEXAN_API int16_t PEXAN_CALL write_45d041(int16_t device, uint16_t page, uint16_t offset, int32_t length, const uint8_t *data);
/** Read the status register (one byte) into @p out. 0 or -8. */
PEXAN_API int16_t PEXAN_CALL readreg_45d041(int16_t device, uint8_t *out);
/** 0 when a card answers with a plausible status; -10 after three answers
 *  of 00 or FF; else the failing exchange's code. */
PEXAN_API int16_t PEXAN_CALL check_45d041(int16_t device);
/** @} */

/**
 * @defgroup detect Card detection
 * @{
 */
/**
 * Name the family of the inserted card: 0x33 SLE4428, 0x35 SLE4442, 0x0B
 * AT45D041, 7 to 1 for 24C64 to 24C01A, 0 for none.
 */
PEXAN_API int16_t PEXAN_CALL check_cardtype(int16_t device);
/** @} */

/**
 * @defgroup des DES
 * Single DES (FIPS 46-3) in ECB mode; a last partial block is padded with
 * zero bytes. Need no reader and are safe on any thread.
 * @{
 */
/**
 * Encrypt @p length bytes of @p data with an 8-byte @p key (parity bits
 * ignored).
 * @param out  Receives ceil(@p length / 8) x 8 bytes; may be the same as,
 *             or overlap, @p data. A length of 0 writes nothing.
 * @return 0.
 */
PEXAN_API int16_t PEXAN_CALL encrypt(const uint8_t *key, const uint8_t *data, uint16_t length, uint8_t *out);
/**
 * Decrypt @p length bytes of @p data with an 8-byte @p key (parity bits
 * ignored); @p length is normally a multiple of 8, a partial last block is
 * zero-padded as by encrypt().
 * @param out  Receives ceil(@p length / 8) x 8 bytes; may be the same as,
 *             or overlap, @p data. A length of 0 writes nothing.
 * @return 0.
 */
PEXAN_API int16_t PEXAN_CALL decrypt(const uint8_t *key, const uint8_t *data, uint16_t length, uint8_t *out);
/** @} */

#ifdef __cplusplus
}
#endif

#endif /* PEXAN_H */
