// Whole numbers typed into or listed by the window.
#pragma once

#include <cstdint>
#include <string>

namespace cardtool {

// The signed 32-bit value of a decimal text: leading blanks and one sign are
// allowed, nothing after the digits. Anything else throws PlatformError.
int32_t parse_integer(const std::string& text);

}  // namespace cardtool
