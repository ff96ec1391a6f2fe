/*
 * Keeps the single SerialPort the link talks through. By default this is a PlatformPort that
 * forwards each call unchanged to the platform functions. use_serial_port can swap in another
 * port, and serial_port() returns whichever is current.
 */
#include "serial_port.h"

namespace pexan {
namespace {

class PlatformPort final : public SerialPort {
public:
    void purge(platform::Handle handle) override { platform::serial_purge(handle); }
    bool write_byte(platform::Handle handle, uint8_t byte) override { return platform::serial_write_byte(handle, byte); }
    bool drain(platform::Handle handle) override { return platform::serial_drain(handle); }
    platform::ReadResult read_byte(platform::Handle handle, uint8_t* byte, uint32_t wait_ms) override {
        return platform::serial_read_byte(handle, byte, wait_ms);
    }
    uint32_t tick_ms() override { return platform::tick_ms(); }
    void pause_ms(uint32_t ms) override { platform::pause_ms(ms); }
};

PlatformPort g_platform_port;
SerialPort* g_port = &g_platform_port;

}  // namespace

SerialPort& serial_port() { return *g_port; }

// A null port restores the platform port, so g_port is never null. The passed port is only pointed
// to, so it must outlive its use.
void use_serial_port(SerialPort* port) { g_port = port ? port : &g_platform_port; }

}  // namespace pexan
