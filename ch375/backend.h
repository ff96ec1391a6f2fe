// What a way of reaching the device must provide. One backend per kind of
// device; the five exported calls only dispatch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ch375 {

class Backend {
public:
    virtual ~Backend() = default;
    // Sends one packet; false on failure.
    virtual bool write(const uint8_t* data, std::size_t size, uint32_t timeout_ms) = 0;
    // Receives one packet of at most `capacity` bytes; its size, or -1 on
    // failure or time-out.
    virtual long read(uint8_t* data, std::size_t capacity, uint32_t timeout_ms) = 0;
};

// The simulated device named by CH375_SIM, or null when there is none.
std::unique_ptr<Backend> open_simulated_device();

}  // namespace ch375
