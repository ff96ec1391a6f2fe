// The byte-level serial port under the link: the platform's, or a stand-in
// a test puts in its place to see the calls in order, on its own clock.
#pragma once

#include <cstdint>

#include "../platform/platform.h"

namespace pexan {

class SerialPort {
public:
    virtual ~SerialPort() = default;
    virtual void purge(platform::Handle handle) = 0;
    virtual bool write_byte(platform::Handle handle, uint8_t byte) = 0;
    virtual bool drain(platform::Handle handle) = 0;
    virtual platform::ReadResult read_byte(platform::Handle handle, uint8_t* byte, uint32_t wait_ms) = 0;
    virtual uint32_t tick_ms() = 0;
    virtual void pause_ms(uint32_t ms) = 0;
};

// The port the link uses now.
SerialPort& serial_port();

// Puts `port` in the platform's place; nullptr gives the platform's back.
void use_serial_port(SerialPort* port);

}  // namespace pexan
