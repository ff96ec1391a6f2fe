// Byte-order loads and stores of 64-bit words, portable and alignment-free.
#ifndef PEXAN_CIPHER_DES_BYTES_H
#define PEXAN_CIPHER_DES_BYTES_H

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(_MSC_VER) && !defined(__clang__)
#include <stdlib.h>
#endif

// Internal linkage: the AVX2 file includes this too, and a copy compiled
// for AVX2 must never stand in for the others.
namespace pexan::des::bytes {
namespace {

inline uint64_t swap(uint64_t v) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_bswap64(v);
#elif defined(_MSC_VER)
    return _byteswap_uint64(v);
#else
    uint64_t r = 0;
    for (int i = 0; i < 8; ++i) r = (r << 8) | ((v >> (8 * i)) & 0xFF);
    return r;
#endif
}

inline uint64_t load_le(const uint8_t *p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return std::endian::native == std::endian::little ? v : swap(v);
}
inline void store_le(uint8_t *p, uint64_t v) {
    if (std::endian::native != std::endian::little) v = swap(v);
    std::memcpy(p, &v, 8);
}
inline uint64_t load_be(const uint8_t *p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return std::endian::native == std::endian::big ? v : swap(v);
}

}  // namespace
}  // namespace pexan::des::bytes

#endif
