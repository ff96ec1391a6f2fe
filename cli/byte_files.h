// Whole files of bytes in and out; "-" is standard input or output.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pexan::cli {

// Throws Failure naming the file and the system's reason.
std::vector<uint8_t> read_file(const std::string& path, std::size_t limit);

// Writes to a temporary file beside `path` and renames it into place, so
// that a failed run never leaves a half-written file; a path that is not a
// regular file (a device, a pipe) is written directly. Throws Failure.
void write_file(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace pexan::cli
