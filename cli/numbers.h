// Whole numbers typed on the command line: decimal, or hex with 0x. A
// leading zero does not switch to octal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pexan::cli {

std::optional<int64_t> parse_number(const std::string& text);

// parse_number() within [low, high], else UsageError naming the option.
int64_t number_option(const std::string& text, const std::string& option, int64_t low, int64_t high);

}  // namespace pexan::cli
