// Pieces of the connection logic that are pure, exposed for tests.
#pragma once

#include <cstdint>
#include <string>

namespace pexan {

// Port name for a selector: "COM1".."COM9", "\\.\COM10".."\\.\COM20"; any
// other selector but USB names COM1.
std::string port_name(int16_t selector);

// The reader's one-byte code for a line rate (code 3, 9600, when unlisted).
uint8_t baud_code(int32_t baud);

// Writes `count` bytes into the reader's own memory at `address`.
int16_t reader_write_memory(int16_t address, int16_t count, const uint8_t* data);

}  // namespace pexan
