/*
 * Our stand-in for the reader's CH375 USB interface library: the five calls
 * the reader library makes, on device index 0. The backend is chosen when a
 * device is opened; today it is the simulated reader named by the
 * environment variable CH375_SIM: on Linux a Unix SOCK_SEQPACKET socket
 * path, one message per USB packet; on Windows a TCP port number on
 * 127.0.0.1, each packet sent as a 2-byte length (high byte first) and its
 * bytes.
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

#ifdef __cplusplus
}
#endif

#endif /* PEXAN_CH375_H */
