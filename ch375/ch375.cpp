/*
 * Implements the five exported calls on a single device slot for index 0, all guarded by one
 * mutex. CH375OpenDevice picks the backend: the simulated reader when CH375_SIM is non-empty, else
 * a USB reader. It also records why an open failed. The write and read calls forward to that
 * backend with the stored time-outs, and CH375CloseDevice drops it.
 */
#include "ch375.h"

#include <cstdlib>
#include <mutex>

#include "backend.h"

namespace {

// Time-outs start at 5000 ms and outlive reopening and closing, since those calls reset only the
// backend.
struct Device {
    std::unique_ptr<ch375::Backend> backend;
    uint32_t write_timeout_ms = 5000;
    uint32_t read_timeout_ms = 5000;
};

std::mutex g_lock;
Device g_device;  // device index 0, the only one
// Written only by CH375OpenDevice under g_lock and read through last_open_failure, so it always
// describes the latest open.
std::string g_open_failure;

}  // namespace

namespace ch375 {

std::string last_open_failure() {
    std::lock_guard guard(g_lock);
    return g_open_failure;
}

}  // namespace ch375

extern "C" {

CH375_API void* CH375_CALL CH375OpenDevice(uint32_t index) {
    if (index != 0) return CH375_INVALID_HANDLE;
    std::lock_guard guard(g_lock);
    g_device.backend.reset();  // a device opened again is released first
    // The simulated reader when one is named, else a real one on the bus.
    if (const char* sim = std::getenv("CH375_SIM"); sim && *sim) {
        g_device.backend = ch375::open_simulated_device();
        g_open_failure = g_device.backend ? "" : std::string("the simulated reader at ") + sim + " does not answer";
    } else {
        g_open_failure.clear();
        g_device.backend = ch375::open_usb_device(&g_open_failure);
    }
    if (!g_device.backend) return CH375_INVALID_HANDLE;
    // Cleared on every success, whichever path opened the device, so last_open_failure then
    // returns an empty text.
    g_open_failure.clear();
    // Index 0 gives handle 1, which is non-null and distinct from CH375_INVALID_HANDLE (-1).
    return reinterpret_cast<void*>(static_cast<intptr_t>(index) + 1);
}

CH375_API int32_t CH375_CALL CH375SetTimeout(uint32_t index, uint32_t write_ms, uint32_t read_ms) {
    if (index != 0) return 0;
    std::lock_guard guard(g_lock);
    g_device.write_timeout_ms = write_ms;
    g_device.read_timeout_ms = read_ms;
    return 1;
}

CH375_API int32_t CH375_CALL CH375WriteData(uint32_t index, void* buffer, uint32_t* length) {
    std::lock_guard guard(g_lock);
    if (index != 0 || !g_device.backend || !buffer || !length) return 0;
    if (!g_device.backend->write(static_cast<const uint8_t*>(buffer), *length, g_device.write_timeout_ms)) return 0;
    return 1;
}

CH375_API int32_t CH375_CALL CH375ReadData(uint32_t index, void* buffer, uint32_t* length) {
    std::lock_guard guard(g_lock);
    if (index != 0 || !g_device.backend || !buffer || !length) return 0;
    // *length is the buffer's room going in and the received size coming out.
    const long n = g_device.backend->read(static_cast<uint8_t*>(buffer), *length, g_device.read_timeout_ms);
    if (n < 0) {
        *length = 0;
        return 0;
    }
    *length = static_cast<uint32_t>(n);
    return 1;
}

CH375_API void CH375_CALL CH375CloseDevice(uint32_t index) {
    if (index != 0) return;
    std::lock_guard guard(g_lock);
    g_device.backend.reset();
}

}  // extern "C"
