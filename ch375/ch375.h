/*
 * Our stand-in for the reader's CH375 USB interface library: the five calls
 * the reader library makes, on device index 0. The backend is chosen when a
 * device is opened. With the environment variable CH375_SIM set it is the
 * simulated reader: on Linux a Unix SOCK_SEQPACKET socket path, one message
 * per USB packet; on Windows a TCP port number on 127.0.0.1, each packet
 * sent as a 2-byte length (high byte first) and its bytes. Without it, on
 * Linux, it is the first real reader on the USB bus, through libusb:
 * vendor:product 4348:5537 or 1A86:5537, or the ids in PEXAN_USB_ID
 * ("vvvv:pppp,..."); PEXAN_USB_DEVICE ("BUS:DEVICE") takes that one only.
 */
#ifndef PEXAN_CH375_H
#define PEXAN_CH375_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(CH375_BUILDING)
#    define CH375_API __declspec(dllexport)
#  else
#    define CH375_API __declspec(dllimport)
#  endif
#  define CH375_CALL __stdcall
#else
#  define CH375_API __attribute__((visibility("default")))
#  define CH375_CALL
#endif

#define CH375_INVALID_HANDLE ((void *)(intptr_t)-1)

#ifdef __cplusplus
extern "C" {
#endif

/** Opens device `index`; CH375_INVALID_HANDLE when there is none. */
CH375_API void *CH375_CALL CH375OpenDevice(uint32_t index);

/** Sets the write and read time-outs in milliseconds; non-zero on success. */
CH375_API int32_t CH375_CALL CH375SetTimeout(uint32_t index, uint32_t write_ms, uint32_t read_ms);

/** Sends one packet of *length bytes; non-zero on success, *length = bytes sent. */
CH375_API int32_t CH375_CALL CH375WriteData(uint32_t index, void *buffer, uint32_t *length);

/** Receives one packet of at most *length bytes within the read time-out;
 *  non-zero on success, *length = bytes received. */
CH375_API int32_t CH375_CALL CH375ReadData(uint32_t index, void *buffer, uint32_t *length);

/** Closes device `index`. */
CH375_API void CH375_CALL CH375CloseDevice(uint32_t index);

#if !defined(_WIN32)
/* Our additions on Linux; the vendor's library has no such calls. */

/** Copies why the last CH375OpenDevice failed, as a sentence for people
 *  ("" after a successful open), cut to fit `size` bytes with its zero;
 *  returns the sentence's whole length. */
CH375_API int32_t CH375_CALL ch375_open_failure(char *text, int32_t size);

/** A reader on the USB bus. Texts end with a zero byte and are printable
 *  ASCII. */
typedef struct ch375_reader {
    uint8_t bus;
    uint8_t device;
    uint16_t vendor;
    uint16_t product;
    char serial[64];   /* "" when it has none or cannot be asked */
    char problem[96];  /* "" when it can be opened, else why not */
} ch375_reader;

/** Lists the readers PEXAN_USB_ID names (by default the two ids above), by
 *  bus and device number, into up to `room` entries; returns how many there
 *  are, or -1 with a sentence in `failure` when USB cannot be used. */
CH375_API int32_t CH375_CALL ch375_list_readers(ch375_reader *readers, int32_t room, char *failure, int32_t failure_size);
#endif

#ifdef __cplusplus
}
#endif

#endif /* PEXAN_CH375_H */
