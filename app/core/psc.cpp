#include "psc.h"

#include <vector>

#include "pexan.h"

namespace cardtool {

namespace {

// Volatile so that the compiler keeps the stores to memory about to be freed.
void wipe(std::vector<char>& bytes) {
    volatile char* p = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) p[i] = '\0';
}

}  // namespace

bool convert_psc(ProgramState& state, const std::string& text) {
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    state.LastStatus = asc_hex(copy.data(), state.PscBytes.data(), static_cast<int32_t>(state.PscBytes.size()));
    // The copy held a secret; do not leave it in freed memory.
    wipe(copy);
    return state.LastStatus == 0;
}

std::string ErrorCounterText(uint8_t reader_address) {
    int16_t counter = 0;
    if (read_counter(reader_address, &counter) != 0) return {};
    return std::to_string(counter);
}

}  // namespace cardtool
