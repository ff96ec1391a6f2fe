// Bit-sliced DES, shared by the 64-bit, AVX2 and AVX-512 engines.
//
// A batch of blocks is transposed so that word i holds bit i of every block
// (one block per bit of a 64-bit lane, Ops::kWords lanes a word). IP, E, P,
// the key schedule and IP^-1 then only say which word to take, and the
// S-boxes are gate networks (des_sbox_circuits.h, or des_sbox_lut3.h where
// a word has a one-instruction three-input gate) working on all blocks at
// once. There is no look-up and no branch that depends on the key or the
// data: this engine is constant-time.
//
// Everything here has internal linkage: the AVX2 and AVX-512 files compile it
// for their units, and no copy of it may be shared with code built without.
#ifndef PEXAN_CIPHER_DES_BITSLICE_H
#define PEXAN_CIPHER_DES_BITSLICE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "des_bytes.h"
#include "des_tables.h"

namespace pexan::des {
namespace {

// For 64-bit words (wider words bring their own, found by argument lookup).
inline uint64_t andnot(uint64_t x, uint64_t y) { return x & ~y; }

#include "des_sbox_circuits.h"
#include "des_sbox_lut3.h"

namespace bs {

namespace t = tables;

// Word holding DES bit n (0 = the first) once a block read little-endian
// has been transposed.
constexpr int pos(int n) { return 8 * (n >> 3) + 7 - (n & 7); }

struct Maps {
    uint8_t l_src[32], r_src[32];  // IP: word of each bit of L0 and R0
    uint8_t out_src[64];           // IP^-1: bit of R16 L16 for each word
    uint8_t key_bit[16][48];       // subkey bits as key bits
    uint8_t e[48];
    uint8_t pinv[32];
};
constexpr Maps MAPS = [] {
    Maps m{};
    for (int k = 0; k < 32; ++k) {
        m.l_src[k] = static_cast<uint8_t>(pos(t::IP[k] - 1));
        m.r_src[k] = static_cast<uint8_t>(pos(t::IP[32 + k] - 1));
        m.pinv[k] = t::PINV[k];
    }
    for (int n = 0; n < 64; ++n) m.out_src[pos(n)] = static_cast<uint8_t>(t::FP[n] - 1);
    for (int r = 0; r < 16; ++r)
        for (int j = 0; j < 48; ++j) m.key_bit[r][j] = t::KEY_BIT[r][j];
    for (int j = 0; j < 48; ++j) m.e[j] = static_cast<uint8_t>(t::E[j] - 1);
    return m;
}();

// One S-box of a round: L ^= its share of f(R, K).
template <int S, bool Lut3, class V>
inline void sbox_step(const V *r, V *l, const V *k, const uint8_t *kb) {
    constexpr int b = 6 * S;
    const V a1 = r[MAPS.e[b + 0]] ^ k[kb[b + 0]];
    const V a2 = r[MAPS.e[b + 1]] ^ k[kb[b + 1]];
    const V a3 = r[MAPS.e[b + 2]] ^ k[kb[b + 2]];
    const V a4 = r[MAPS.e[b + 3]] ^ k[kb[b + 3]];
    const V a5 = r[MAPS.e[b + 4]] ^ k[kb[b + 4]];
    const V a6 = r[MAPS.e[b + 5]] ^ k[kb[b + 5]];
    V &o1 = l[MAPS.pinv[4 * S + 0]];
    V &o2 = l[MAPS.pinv[4 * S + 1]];
    V &o3 = l[MAPS.pinv[4 * S + 2]];
    V &o4 = l[MAPS.pinv[4 * S + 3]];
    if constexpr (Lut3) {
        if constexpr (S == 0) lut3::sbox1(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4);
        if constexpr (S == 1) lut3::sbox2(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4);
        if constexpr (S == 2) lut3::sbox3(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4);
        if constexpr (S == 3) lut3::sbox4(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4);
        if constexpr (S == 4) lut3::sbox5(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4);
        if constexpr (S == 5) lut3::sbox6(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4);
        if constexpr (S == 6) lut3::sbox7(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4);
        if constexpr (S == 7) lut3::sbox8(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4);
    } else {
        if constexpr (S == 0) sbox1(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4);
        if constexpr (S == 1) sbox2(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4);
        if constexpr (S == 2) sbox3(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4);
        if constexpr (S == 3) sbox4(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4);
        if constexpr (S == 4) sbox5(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4);
        if constexpr (S == 5) sbox6(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4);
        if constexpr (S == 6) sbox7(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4);
        if constexpr (S == 7) sbox8(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4);
    }
}

// Ops: the word type V with & | ^ ~ and andnot(x, y) = x & ~y, and
//   kWords (64-bit lanes a word), load/store of kWords*8 bytes,
//   splat (a 64-bit value in every lane), shl<n>/shr<n> within each lane,
//   kLut3: whether lut<F>(x, y, z) is one instruction (then the S-boxes are
//   the three-input networks).
template <class Ops>
struct Engine {
    using V = typename Ops::V;
    static constexpr size_t kWordBytes = 8 * Ops::kWords;
    static constexpr size_t kBlocks = 64 * Ops::kWords;

    template <int J>
    static void transpose_step(V *x) {
        constexpr uint64_t m = J == 32   ? 0x00000000FFFFFFFFull
                               : J == 16 ? 0x0000FFFF0000FFFFull
                               : J == 8  ? 0x00FF00FF00FF00FFull
                               : J == 4  ? 0x0F0F0F0F0F0F0F0Full
                               : J == 2  ? 0x3333333333333333ull
                                         : 0x5555555555555555ull;
        const V mask = Ops::splat(m);
        for (int a = 0; a < 64; a += 2 * J)
            for (int k = a; k < a + J; ++k) {
                V u;
                if constexpr (Ops::kLut3)
                    u = lut<0x28>(Ops::template shr<J>(x[k]), x[k + J], mask);  // (x ^ y) & z
                else
                    u = (Ops::template shr<J>(x[k]) ^ x[k + J]) & mask;
                x[k] = x[k] ^ Ops::template shl<J>(u);
                x[k + J] = x[k + J] ^ u;
            }
    }
    // Within each lane: bit c of word r <-> bit r of word c.
    static void transpose(V *x) {
        transpose_step<32>(x);
        transpose_step<16>(x);
        transpose_step<8>(x);
        transpose_step<4>(x);
        transpose_step<2>(x);
        transpose_step<1>(x);
    }

    static void rounds(V *l, V *r, const V *k, bool decrypt) {
        for (int i = 0; i < 16; ++i) {
            const uint8_t *kb = MAPS.key_bit[decrypt ? 15 - i : i];
            constexpr bool t = Ops::kLut3;
            sbox_step<0, t>(r, l, k, kb);
            sbox_step<1, t>(r, l, k, kb);
            sbox_step<2, t>(r, l, k, kb);
            sbox_step<3, t>(r, l, k, kb);
            sbox_step<4, t>(r, l, k, kb);
            sbox_step<5, t>(r, l, k, kb);
            sbox_step<6, t>(r, l, k, kb);
            sbox_step<7, t>(r, l, k, kb);
            V *swap = l;
            l = r;
            r = swap;
        }
    }

    // Up to kBlocks blocks; in_bytes of input are there, the rest is zero.
    static void batch(const uint8_t *key, bool decrypt, const uint8_t *in, size_t in_bytes,
                      uint8_t *out, size_t blocks) {
        V x[64];
        if (in_bytes >= 8 * kBlocks) {
            for (int w = 0; w < 64; ++w) x[w] = Ops::load(in + w * kWordBytes);
        } else {
            alignas(64) uint8_t buf[8 * kBlocks] = {};
            std::memcpy(buf, in, in_bytes);
            for (int w = 0; w < 64; ++w) x[w] = Ops::load(buf + w * kWordBytes);
        }
        transpose(x);

        // L16 R16 in lr[0..31], lr[32..63] after an even number of swaps.
        V lr[64];
        for (int i = 0; i < 32; ++i) {
            lr[i] = x[MAPS.l_src[i]];
            lr[32 + i] = x[MAPS.r_src[i]];
        }
        V k[64];
        const uint64_t key_word = bytes::load_be(key);
        for (int n = 0; n < 64; ++n) k[n] = Ops::splat(0 - ((key_word >> (63 - n)) & 1));
        rounds(lr, lr + 32, k, decrypt);

        // The output takes R16 L16: bit i of it is lr[(i + 32) % 64].
        for (int w = 0; w < 64; ++w) x[w] = lr[(MAPS.out_src[w] + 32) % 64];
        transpose(x);
        if (blocks == kBlocks) {
            for (int w = 0; w < 64; ++w) Ops::store(out + w * kWordBytes, x[w]);
        } else {
            alignas(64) uint8_t buf[8 * kBlocks];
            for (int w = 0; w < 64; ++w) Ops::store(buf + w * kWordBytes, x[w]);
            std::memcpy(out, buf, 8 * blocks);
        }
    }
};

}  // namespace bs
}  // namespace
}  // namespace pexan::des

#endif
