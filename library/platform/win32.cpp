// Win32 serial port, clock and pause. Synchronous I/O, one byte per call.
#include "platform.h"
#include "pexan.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace pexan::platform {
namespace {

HANDLE as_win32(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

// The handle value -1 is also the pseudo-handle of the current process, which
// the port functions would accept or CloseHandle would "close": never pass it on.
bool is_open(Handle handle) { return handle != kInvalidHandle && handle != 0; }

int16_t fail_closed(HANDLE port, int16_t code, std::string* reason, const char* why) {
    *reason = why;
    ::CloseHandle(port);
    return code;
}

}  // namespace

int16_t serial_open(const std::string& name, bool /*is_path*/, int32_t baud, Handle* handle, std::string* reason) {
    *handle = kInvalidHandle;
    reason->clear();
    // A port name ("COM3", "\\.\COM10") and a device path both go to
    // CreateFileA as given. No sharing: a port held by another open is refused.
    HANDLE port = ::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        const bool held = ::GetLastError() == ERROR_ACCESS_DENIED;
        *reason = held ? "the port is held by another program" : name + " cannot be opened";
        return held ? PEXAN_E_ACCESS : PEXAN_E_OPEN;
    }

    (void)::SetupComm(port, 1024, 1024);

    // A single-byte ReadFile returns after at most 700 ms without data.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = 700;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 700;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 700;
    (void)::SetCommTimeouts(port, &timeouts);

    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(port, &dcb)) return fail_closed(port, PEXAN_E_GET_SETTINGS, reason, "not a serial port (its settings cannot be read)");

    // Only these fields change; every other one stays as the driver reported it.
    dcb.BaudRate = static_cast<DWORD>(baud);  // as given: the driver decides what it takes
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    if (!::SetCommState(port, &dcb)) return fail_closed(port, PEXAN_E_SET_SETTINGS, reason, "the port refuses the line settings");
    if (!::SetCommMask(port, EV_TXEMPTY)) return fail_closed(port, PEXAN_E_SET_SETTINGS, reason, "the port refuses the line settings");

    *handle = reinterpret_cast<Handle>(port);
    return 0;
}

bool serial_close(Handle handle) {
    if (!is_open(handle)) return false;
    return ::CloseHandle(as_win32(handle)) != FALSE;
}

void serial_purge(Handle handle) {
    if (!is_open(handle)) return;
    (void)::PurgeComm(as_win32(handle), PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
}

bool serial_write_byte(Handle handle, uint8_t byte) {
    if (!is_open(handle)) return false;
    DWORD written = 0;  // not examined: the call's result decides
    return ::WriteFile(as_win32(handle), &byte, 1, &written, nullptr) != FALSE;
}

// A synchronous WriteFile returns once its byte is sent: nothing is left.
bool serial_drain(Handle handle) { return is_open(handle); }

ReadResult serial_read_byte(Handle handle, uint8_t* byte, uint32_t /*wait_ms*/) {
    // The wait is the port's own read time-out; the caller checks its limit
    // on the tick counter after every empty read.
    if (!is_open(handle)) return ReadResult::Failed;
    DWORD got = 0;
    if (!::ReadFile(as_win32(handle), byte, 1, &got, nullptr)) return ReadResult::Failed;
    return got == 1 ? ReadResult::Byte : ReadResult::Nothing;
}

// The vendor's USB library gives no reason for a failed open.
std::string usb_open_failure() { return {}; }

uint32_t tick_ms() { return static_cast<uint32_t>(::GetTickCount()); }

void pause_ms(uint32_t ms) { ::Sleep(static_cast<DWORD>(ms)); }

}  // namespace pexan::platform
