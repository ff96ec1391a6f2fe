/*
 * Keeps one process-wide text explaining the last failed open, replaced by set_open_error and read
 * by open_error. pexan_last_open_error copies that text into a caller's buffer, cut and
 * zero-terminated, and returns the full length.
 */
#include "open_error.h"

#include <cstring>

#include "pexan.h"

namespace pexan {
namespace {

// One connection per process, so one reason; opens must not overlap anyway.
std::string& kept_reason() {
    static std::string reason;
    return reason;
}

}  // namespace

void set_open_error(std::string reason) { kept_reason() = std::move(reason); }

const std::string& open_error() { return kept_reason(); }

}  // namespace pexan

extern "C" PEXAN_API int32_t PEXAN_CALL pexan_last_open_error(char* text, int32_t size) {
    const std::string& reason = pexan::open_error();
    if (text != nullptr && size > 0) {
        // One byte is kept for the zero: for a 20-character reason and a size of 8, 7 bytes are
        // copied and 20 is returned.
        const std::size_t room = static_cast<std::size_t>(size) - 1;
        const std::size_t n = reason.size() < room ? reason.size() : room;
        std::memcpy(text, reason.data(), n);
        text[n] = '\0';
    }
    return static_cast<int32_t>(reason.size());
}
