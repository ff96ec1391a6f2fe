/*
 * Opens and closes the link to a reader, either over USB through the CH375 driver or over a serial
 * port, and exposes it through C-callable entry points. Every open path records the mode and
 * handle in the shared link_state, sets or clears the open-error text and reports to trace;
 * close_reader invalidates the handle. check_baud finds a working rate by repeated open, status
 * request and close, while set_baud stores a rate code in reader memory before sending command
 * 0x58.
 */
#include "connection.h"

#include <cstring>

#include "../../ch375/ch375.h"
#include "link.h"
#include "open_error.h"
#include "trace.h"
#include "pexan.h"
#include "version.h"

namespace pexan {

// Selectors 0-8 give plain names (3 gives "COM4"), 9-19 give the device-path form (12 gives
// "\\.\COM13"), and anything else falls back to "COM1".
std::string port_name(int16_t selector) {
    if (selector >= 0 && selector <= 8) return "COM" + std::to_string(selector + 1);
    if (selector >= 9 && selector <= 19) return "\\\\.\\COM" + std::to_string(selector + 1);
    return "COM1";
}

// Rates map to codes 0-9 in ascending order; any rate not listed gets 3, the same code as 9600.
uint8_t baud_code(int32_t baud) {
    switch (baud) {
    case 1200: return 0;
    case 2400: return 1;
    case 4800: return 2;
    case 9600: return 3;
    case 14400: return 4;
    case 19200: return 5;
    case 28800: return 6;
    case 38400: return 7;
    case 57600: return 8;
    case 115200: return 9;
    default: return 3;
    }
}

// The address may be 0 to 4096 inclusive, and count 1-50 over USB or 1-245 over serial, so count +
// 3 never exceeds the 248-byte request. For address 0x0200 the header bytes are 0x00, 0x02.
int16_t reader_write_memory(int16_t address, int16_t count, const uint8_t* data) {
    if (address < 0 || address > 4096) return PEXAN_E_RANGE;
    const int16_t limit = link_state().mode == kModeUsb ? 50 : 245;
    if (count < 1 || count > limit) return PEXAN_E_RANGE;
    uint8_t request[3 + 245];
    request[0] = static_cast<uint8_t>(address & 0xFF);  // low byte first here
    request[1] = static_cast<uint8_t>((address >> 8) & 0xFF);
    request[2] = static_cast<uint8_t>(count);
    std::memcpy(request + 3, data, static_cast<std::size_t>(count));
    return link_exchange_discard(0x38, static_cast<uint8_t>(count + 3), request);
}

namespace {

// The mode is set before opening, so a failed open still leaves serial mode, with an invalid
// handle and the platform's reason stored.
int16_t open_serial(const std::string& name, bool is_path, int32_t baud) {
    LinkState& link = link_state();
    link.mode = kModeSerial;
    Handle handle = kInvalidHandle;
    std::string reason;
    const int16_t rc = platform::serial_open(name, is_path, baud, &handle, &reason);
    link.handle = rc == 0 ? handle : kInvalidHandle;
    set_open_error(rc == 0 ? std::string() : std::move(reason));
    trace::configure();
    trace::opened(name, baud, rc);
    return rc;
}

}  // namespace
}  // namespace pexan

using namespace pexan;

extern "C" {

// Over USB the handle is stored even when invalid, and the timeout is set only after a successful
// open.
PEXAN_API int16_t PEXAN_CALL open_reader(int16_t, int16_t port, int32_t baud) {
    if (port == PEXAN_PORT_USB) {
        LinkState& link = link_state();
        link.mode = kModeUsb;
        void* device = CH375OpenDevice(0);
        link.handle = reinterpret_cast<Handle>(device);
        trace::configure();
        if (device == CH375_INVALID_HANDLE) {
            std::string reason = platform::usb_open_failure();
            set_open_error(reason.empty() ? std::string("no USB reader could be opened") : std::move(reason));
            trace::opened("USB", 0, PEXAN_E_OPEN);
            return PEXAN_E_OPEN;
        }
        trace::opened("USB", 0, 0);
        set_open_error({});
        (void)CH375SetTimeout(0, kUsbTimeoutMs, kUsbTimeoutMs);
        return 0;
    }
    return open_serial(port_name(port), false, baud);
}

// A null or empty path fails without calling the platform.
PEXAN_API int16_t PEXAN_CALL open_reader_path(int16_t, const char* path, int32_t baud) {
    if (path == nullptr || *path == '\0') {
        link_state().mode = kModeSerial;
        link_state().handle = kInvalidHandle;
        set_open_error("no port path given");
        return PEXAN_E_OPEN;
    }
    return open_serial(path, true, baud);
}

// Closing USB always yields 0; either way the handle ends invalid.
PEXAN_API int16_t PEXAN_CALL close_reader(void) {
    LinkState& link = link_state();
    int16_t rc = 0;
    if (link.mode == kModeUsb) {
        CH375CloseDevice(0);
    } else if (!platform::serial_close(link.handle)) {
        rc = PEXAN_E_CLOSE;
    }
    link.handle = kInvalidHandle;
    return rc;
}

// 9600 is tried first, and an open failure there is returned at once. Each later rate that fails
// waits 500 ms before closing.
PEXAN_API int32_t PEXAN_CALL check_baud(int16_t port, int16_t device) {
    int16_t rc = open_reader(device, port, 9600);
    if (rc < 0) return rc;
    int16_t flag = 0;
    rc = get_status(device, &flag);
    close_reader();
    if (rc == 0) return 9600;
    for (int32_t rate : {115200, 19200, 28800, 38400, 57600, 4800, 2400, 1200}) {
        // A later rate is confirmed the same way: the status request answers 0.
        if (open_reader(device, port, rate) == 0 && get_status(device, &flag) == 0) {
            close_reader();
            return rate;
        }
        busy_wait_ms(500);
        close_reader();
    }
    return PEXAN_E_NO_BAUD;
}

PEXAN_API int16_t PEXAN_CALL set_baud(int16_t, int32_t baud) {
    const uint8_t code = baud_code(baud);
    if (int16_t rc = reader_write_memory(0x0200, 1, &code); rc != 0) return rc;
    return link_exchange_discard(0x58, 0, nullptr);
}

PEXAN_API int16_t PEXAN_CALL get_address(void) { return 0; }

PEXAN_API int16_t PEXAN_CALL mod_address(int16_t, int16_t) { return 0; }

// The whole of kDllVersionText is copied, terminator included, so buffer must hold that many
// bytes.
PEXAN_API int16_t PEXAN_CALL dll_version(char* buffer) {
    std::memcpy(buffer, kDllVersionText, sizeof kDllVersionText);
    return 0;
}

}  // extern "C"
