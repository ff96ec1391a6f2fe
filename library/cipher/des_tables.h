// The tables of FIPS 46-3 (Data Encryption Standard), written out from the
// standard, and index maps derived from them at compile time. Bits are
// numbered as in the standard: 1 is the most significant bit of the first
// byte. Everything here is public data; nothing depends on a key or a block.
#ifndef PEXAN_CIPHER_DES_TABLES_H
#define PEXAN_CIPHER_DES_TABLES_H

#include <array>
#include <cstdint>

namespace pexan::des::tables {

// Initial permutation IP: output bit i takes input bit IP[i].
inline constexpr std::array<uint8_t, 64> IP = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

// Inverse initial permutation IP^-1.
inline constexpr std::array<uint8_t, 64> FP = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

// Expansion E: 32 bits of R to 48 bits.
inline constexpr std::array<uint8_t, 48> E = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

// Permutation P of the S-box outputs.
inline constexpr std::array<uint8_t, 32> P = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// Permuted choice 1: 56 key bits, C (first 28) and D (last 28).
inline constexpr std::array<uint8_t, 56> PC1 = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

// Permuted choice 2: 48 bits of CD to the round's subkey.
inline constexpr std::array<uint8_t, 48> PC2 = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// Left shifts of C and D before each round.
inline constexpr std::array<uint8_t, 16> SHIFTS = {1, 1, 2, 2, 2, 2, 2, 2,
                                                   1, 2, 2, 2, 2, 2, 2, 1};

// The eight S-boxes, [box][row][column].
inline constexpr uint8_t SBOX[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// S-box s applied to a 6-bit input b1..b6 (b1 the most significant bit):
// row b1b6, column b2b3b4b5; a 4-bit result, its first bit most significant.
namespace {  // internal linkage, as everything the AVX2 file may compile
constexpr uint8_t sbox(int s, unsigned x) {
    return SBOX[s][((x >> 4) & 2) | (x & 1)][(x >> 1) & 15];
}
}  // namespace

// Subkey bit j (0..47) of round r (0..15) is key bit KEY_BIT[r][j] (0..63,
// standard numbering less one). Composes PC-1, the shifts and PC-2.
inline constexpr auto KEY_BIT = [] {
    std::array<std::array<uint8_t, 48>, 16> ks{};
    int total = 0;
    for (int r = 0; r < 16; ++r) {
        total += SHIFTS[r];
        for (int j = 0; j < 48; ++j) {
            const int cd = PC2[j] - 1;              // position in CD, 0..55
            const int half = cd / 28, pos = cd % 28;  // C or D, place in it
            const int src = half * 28 + (pos + total) % 28;  // after the left shifts
            ks[r][j] = static_cast<uint8_t>(PC1[src] - 1);
        }
    }
    return ks;
}();

// P inverted: S-box output bit m (0..31) lands on f bit PINV[m].
inline constexpr auto PINV = [] {
    std::array<uint8_t, 32> inv{};
    for (int k = 0; k < 32; ++k) inv[P[k] - 1] = static_cast<uint8_t>(k);
    return inv;
}();

namespace check {
constexpr bool is_permutation(const uint8_t *t, int n, int range) {
    bool seen[65] = {};
    for (int i = 0; i < n; ++i) {
        if (t[i] < 1 || t[i] > range || seen[t[i]]) return false;
        seen[t[i]] = true;
    }
    return true;
}
constexpr bool sboxes_are_rows_of_permutations() {
    for (int s = 0; s < 8; ++s)
        for (int r = 0; r < 4; ++r) {
            bool seen[16] = {};
            for (int c = 0; c < 16; ++c) {
                if (SBOX[s][r][c] > 15 || seen[SBOX[s][r][c]]) return false;
                seen[SBOX[s][r][c]] = true;
            }
        }
    return true;
}
constexpr bool fp_inverts_ip() {
    for (int i = 0; i < 64; ++i)
        if (IP[FP[i] - 1] != i + 1) return false;
    return true;
}
constexpr bool pc1_skips_parity() {
    for (int i = 0; i < 56; ++i)
        if (PC1[i] % 8 == 0) return false;
    return true;
}
constexpr bool shifts_total_28() {
    int t = 0;
    for (auto s : SHIFTS) t += s;
    return t == 28;
}
constexpr bool pc2_splits_halves() {
    for (int j = 0; j < 48; ++j)
        if ((j < 24) != (PC2[j] <= 28)) return false;
    return true;
}
constexpr bool e_is_the_expansion() {  // group s is bits 4s..4s+5, cyclic
    for (int s = 0; s < 8; ++s)
        for (int t = 0; t < 6; ++t)
            if (E[6 * s + t] != (4 * s + t + 31) % 32 + 1) return false;
    return true;
}
}  // namespace check

static_assert(check::is_permutation(IP.data(), 64, 64));
static_assert(check::is_permutation(FP.data(), 64, 64));
static_assert(check::fp_inverts_ip());
static_assert(check::is_permutation(P.data(), 32, 32));
static_assert(check::is_permutation(PC1.data(), 56, 64));
static_assert(check::pc1_skips_parity());
static_assert(check::is_permutation(PC2.data(), 48, 56));
static_assert(check::pc2_splits_halves());
static_assert(check::shifts_total_28());
static_assert(check::sboxes_are_rows_of_permutations());
static_assert(check::e_is_the_expansion());

}  // namespace pexan::des::tables

#endif
