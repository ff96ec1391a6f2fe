// Test data that looks like card contents: a repeatable pseudo-random byte
// run per seed, so that a byte landing at the wrong address shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pexan::test {

inline std::vector<uint8_t> pattern(std::size_t size, unsigned seed) {
    std::vector<uint8_t> out(size);
    unsigned x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return out;
}

}  // namespace pexan::test
