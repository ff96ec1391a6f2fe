// A failure the host's toolkit reports in its default error box: a text that
// is not a number, a file that cannot be opened or written. It ends the
// handler that raised it.
#pragma once

#include <stdexcept>
#include <string>

namespace cardtool {

class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace cardtool
