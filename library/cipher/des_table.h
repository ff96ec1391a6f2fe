// Shared by the two builds of the table engine's key schedule (baseline in
// des_table.cpp, AVX2 in des_avx2.cpp). Data is shared; code has internal
// linkage, so no copy built for AVX2 can be picked for the baseline.
#ifndef PEXAN_CIPHER_DES_TABLE_H
#define PEXAN_CIPHER_DES_TABLE_H

#include <cstdint>

#include "des.h"
#include "des_bytes.h"
#include "des_tables.h"

namespace pexan::des::table_data {

// Subkey chunk s, bit b (0 = the chunk's first) in a TableKey round word.
constexpr int chunk_bit(int s, int b) { return (s % 2 == 0 ? 32 : 0) + 8 * (3 - s / 2) + (5 - b); }

// S-boxes 1 to 4 take their key bits from C, 5 to 8 from D; C fills these
// bytes of a round word, D the others.
inline constexpr uint64_t kCBytes = 0xFFFF0000FFFF0000ull;

// For each of the 28 bits of C (and of D), in PC-1 order: its share of the
// subkeys of rounds 2w (in the C bytes) and 2w+1 (moved down 16 bits, into the
// D bytes), w = 0..7. For D the roles of the bytes are swapped. Both halves
// are laid out side by side for 128-bit and for 256-bit words.
struct alignas(32) Contrib {
    uint64_t c[28][8];
    uint64_t d[28][8];
    uint64_t x2[28][8][2];  // {c[i][w], d[i][w]}
    uint64_t x4[28][4][4];  // {c[i][2v], c[i][2v+1], d[i][2v], d[i][2v+1]}
};
inline constexpr Contrib CONTRIB = [] {
    namespace t = tables;
    Contrib k{};
    for (int r = 0; r < 16; ++r)
        for (int j = 0; j < 48; ++j) {
            const int key_bit = t::KEY_BIT[r][j];
            int i = 0;
            while (t::PC1[i] - 1 != key_bit) ++i;
            const uint64_t bit = uint64_t{1} << chunk_bit(j / 6, j % 6);
            if (i < 28)
                k.c[i][r / 2] |= (r % 2 == 0) ? bit : bit >> 16;
            else
                k.d[i - 28][r / 2] |= (r % 2 == 0) ? bit : bit << 16;
        }
    for (int i = 0; i < 28; ++i)
        for (int w = 0; w < 8; ++w) {
            k.x2[i][w][0] = k.c[i][w];
            k.x2[i][w][1] = k.d[i][w];
            k.x4[i][w / 2][w % 2] = k.c[i][w];
            k.x4[i][w / 2][2 + w % 2] = k.d[i][w];
        }
    return k;
}();

}  // namespace pexan::des::table_data

namespace pexan::des {
namespace {

// Transpose of an 8x8 bit matrix held in a word (row i in bits 63-8i..56-8i).
inline uint64_t transpose8(uint64_t x) {
    uint64_t u = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= u ^ (u << 7);
    u = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= u ^ (u << 14);
    u = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x ^= u ^ (u << 28);
    return x;
}

// PC-1 without a look-up: the key read little-endian is its bit matrix with
// the rows reversed; transposed, row i is bit i+1 of every key byte, last
// byte first, which is how PC-1 reads the key. C and D come back with their
// first bit in bit 63.
inline void permuted_choice_1(const uint8_t *key, uint64_t &c, uint64_t &d) {
    const uint64_t t = transpose8(bytes::load_le(key));
    c = (t >> 36) << 36;  // rows 1 to 3 and the first half of row 4
    d = ((((t >> 8) & 0xFF) << 20) | (((t >> 16) & 0xFF) << 12) | (((t >> 24) & 0xFF) << 4) | ((t >> 32) & 0xF))
        << 36;            // rows 7, 6, 5 and the second half of row 4
}

// The sums of shares of C and of D for rounds 2w and 2w+1 to round words.
inline void finish_key_pair(int w, uint64_t c, uint64_t d, TableKey &out) {
    using table_data::kCBytes;
    out.round[2 * w] = (c & kCBytes) | (d & ~kCBytes);
    out.round[2 * w + 1] = ((c << 16) & kCBytes) | ((d >> 16) & ~kCBytes);
}

}  // namespace
}  // namespace pexan::des

#endif
