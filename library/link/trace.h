// A wire trace for bringing up a reader: with PEXAN_TRACE set (a file, or
// "-" for standard error) every frame sent and received is logged with a
// time stamp, its bytes, what they decode to, any framing fault and the
// exchange's result. PSC bytes are never written. Unset, each hook costs
// one test of a pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "frame_codec.h"

namespace pexan::trace {

// Follows PEXAN_TRACE as it is now; run by every open of the reader.
void configure();

bool on();

void opened(const std::string& port, int32_t baud, int16_t rc);
void sent(std::span<const uint8_t> body, bool usb);
// The bytes received for one answer, and the frame they made (null when
// `fault` is a framing fault or the read failed).
void received(std::span<const uint8_t> wire, const frame::Frame* answer, int16_t fault, bool usb);
void result(int16_t rc);

// Which bytes carry a PSC: of a request's data, and of its answer's data.
// Also used by the tests to know what must never show.
std::vector<bool> secret_request_bytes(uint8_t command, std::span<const uint8_t> data);
std::vector<bool> secret_answer_bytes(uint8_t command, std::span<const uint8_t> request_data, std::size_t answer_size);

}  // namespace pexan::trace
