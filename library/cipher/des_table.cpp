// The table engine: one block at a time, the S-boxes and P merged into eight
// tables (see DSP). Fast for a few blocks; its table look-ups are indexed by
// key- and data-dependent values, so it is not constant-time. The key
// schedule and the two permutations use no secret-indexed look-up or branch.
#include <bit>
#include <cstring>

#include "des.h"
#include "des_bytes.h"
#include "des_table.h"
#include "des_tables.h"

#if (defined(__SSE2__) && defined(__x86_64__)) || defined(_M_X64)
#define PEXAN_DES_SSE2 1
#include <emmintrin.h>
#endif

namespace pexan::des {
namespace {

namespace t = tables;

// Bit k (0 = the first) of a 32-bit half sits at bit 31 - k of its word.
// SP[s][x]: S-box s on the 6-bit input x & 63, permuted by P into that
// layout. Indexed by a whole byte (the top two bits are ignored), so that a
// look-up needs no mask: one cycle less a round, on the rounds' critical path.
constexpr auto SP = [] {
    std::array<std::array<uint32_t, 256>, 8> sp{};
    for (int s = 0; s < 8; ++s)
        for (unsigned x = 0; x < 256; ++x) {
            uint32_t w = 0;
            for (int b = 0; b < 4; ++b)
                if ((t::sbox(s, x & 63) >> (3 - b)) & 1) w |= uint32_t{1} << (31 - t::PINV[4 * s + b]);
            sp[s][x] = w;
        }
    return sp;
}();

using bytes::load_le;
using bytes::store_le;

// Bytes 6, 4, 2, 0 of x to one 32-bit word, byte 6 first.
uint32_t gather_bytes(uint64_t x) {
    x &= 0x00FF00FF00FF00FFull;
    x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
    return static_cast<uint32_t>(x | (x >> 16));
}
uint64_t scatter_bytes(uint32_t w) {
    uint64_t x = w;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    return (x | (x << 8)) & 0x00FF00FF00FF00FFull;
}

// IP: the block read little-endian is the bit matrix of the block with its
// rows reversed; transposed, its odd rows are L and its even rows R.
void initial_permutation_portable(const uint8_t *in, uint32_t &l, uint32_t &r) {
    const uint64_t x = transpose8(load_le(in));
    l = gather_bytes(x);
    r = gather_bytes(x >> 8);
}
void final_permutation_portable(uint32_t hi, uint32_t lo, uint8_t *out) {
    store_le(out, transpose8(scatter_bytes(hi) | (scatter_bytes(lo) << 8)));
}
#if defined(PEXAN_DES_SSE2)
// IP and IP^-1 are transposes of the block's 8x8 bit matrix with the rows and
// columns reordered. PMOVMSKB collects the top bit of every byte: after a
// left shift by k, bit j of the result is bit k (from the top) of byte j,
// i.e. column k of the matrix. IP's output byte p is column c(p),
// c = 1, 3, 5, 7, 0, 2, 4, 6 (FIPS 46-3: 58 50 42 ... is column 2, etc.).
template <int K>
inline uint32_t column(__m128i x) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_slli_epi64(x, K)));
}
void initial_permutation_sse2(const uint8_t *in, uint32_t &l, uint32_t &r) {
    const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in));  // upper half zero
    l = (column<1>(x) << 24) | (column<3>(x) << 16) | (column<5>(x) << 8) | column<7>(x);
    r = (column<0>(x) << 24) | (column<2>(x) << 16) | (column<4>(x) << 8) | column<6>(x);
}
// IP^-1 of the 64 bits hi:lo: byte m of the block, bit k from the top, is
// byte c^-1(k) of hi:lo, bit m. Interleaving the bytes of lo and hi (least
// significant first) gives the bytes in the order c^-1 reversed, and PMOVMSKB
// after a shift by 7 - m then yields byte m.
void final_permutation_sse2(uint32_t hi, uint32_t lo, uint8_t *out) {
    const __m128i q = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(hi)), _mm_cvtsi32_si128(static_cast<int>(lo)));
    const uint64_t low = column<7>(q) | (column<6>(q) << 8) | (column<5>(q) << 16) | (column<4>(q) << 24);
    const uint64_t high = column<3>(q) | (column<2>(q) << 8) | (column<1>(q) << 16) | (column<0>(q) << 24);
    store_le(out, low | (high << 32));
}
#endif

inline void initial_permutation(const uint8_t *in, uint32_t &l, uint32_t &r) {
#if defined(PEXAN_DES_SSE2)
    initial_permutation_sse2(in, l, r);
#else
    initial_permutation_portable(in, l, r);
#endif
}
inline void final_permutation(uint32_t hi, uint32_t lo, uint8_t *out) {
#if defined(PEXAN_DES_SSE2)
    final_permutation_sse2(hi, lo, out);
#else
    final_permutation_portable(hi, lo, out);
#endif
}

// The rounds keep each half in a dual form: rotr(v, 3) in the low word, from
// whose bytes 3, 2, 1, 0 S-boxes 1, 3, 5, 7 take their inputs, and rotl(v, 1)
// in the high word, bytes 7, 6, 5, 4 for S-boxes 2, 4, 6, 8. Both rotations
// are linear, so the halves stay in that form through the XORs, and no
// rotation is left on the rounds' dependency chain.
constexpr uint64_t dual(uint32_t v) { return std::rotr(v, 3) | (uint64_t{std::rotl(v, 1)} << 32); }
constexpr uint32_t from_dual(uint64_t d) { return std::rotl(static_cast<uint32_t>(d), 3); }

// DSP[s][x] = dual(SP[s][x]): 16 KB, well inside L1.
constexpr auto DSP = [] {
    std::array<std::array<uint64_t, 256>, 8> d{};
    for (int s = 0; s < 8; ++s)
        for (unsigned x = 0; x < 256; ++x) d[s][x] = dual(SP[s][x]);
    return d;
}();

// A round's subkey word with its halves swapped, to line up with the dual form.
inline uint64_t dual_key(uint64_t k) { return std::rotl(k, 32); }

// Keeps the compiler from turning the XOR tree below back into a chain.
inline uint64_t keep(uint64_t v) {
#if defined(__GNUC__) || defined(__clang__)
    __asm__("" : "+r"(v));
#endif
    return v;
}

// Given v = a half XOR its round key (both dual), returns `early` XOR f(v):
// eight look-ups and a tree of XORs. The bytes one instruction away (0, 1, 3
// and 7) are summed first, with `early`; the four that take a shift and a
// mask, which may come a cycle later, join at the end.
inline uint64_t round_xor(uint64_t v, uint64_t early) {
    const auto lo = static_cast<uint32_t>(v);
    const uint64_t e = keep(keep(early ^ DSP[6][lo & 0xFF]) ^ keep(DSP[4][(lo >> 8) & 0xFF] ^ DSP[0][lo >> 24]));
    const uint64_t a = keep(e ^ DSP[1][static_cast<uint32_t>(v >> 56)]);
    const uint64_t b = keep(DSP[2][(v >> 16) & 0xFF] ^ DSP[7][(v >> 32) & 0xFF]);
    const uint64_t c = keep(DSP[5][(v >> 40) & 0xFF] ^ DSP[3][(v >> 48) & 0xFF]);
    return keep(a ^ keep(b ^ c));
}

// Each round makes the next round's look-up input directly: the next key is
// XORed into the other half off the chain, so the chain is look-up, XOR tree,
// look-up. Step is +1 to encrypt, -1 to decrypt.
template <int Step>
void rounds(const TableKey &key, uint32_t &l_out, uint32_t &r_out) {
    constexpr int kFirst = Step > 0 ? 0 : 15;
    uint64_t l = dual(l_out), r = dual(r_out);
    uint64_t v = r ^ dual_key(key.round[kFirst]);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 16
#elif defined(__clang__)
#pragma unroll
#endif
    for (int i = 0; i < 16; ++i) {
        // r' = l ^ f(r); v' = r' ^ k(next)
        const uint64_t k_next = i < 15 ? dual_key(key.round[kFirst + Step * (i + 1)]) : 0;
        const uint64_t v_next = round_xor(v, keep(l ^ k_next));
        l = r;
        r = v_next ^ k_next;
        v = v_next;
    }
    l_out = from_dual(l);
    r_out = from_dual(r);
}

void one_block(const TableKey &key, bool decrypt, const uint8_t *in, uint8_t *out) {
    uint32_t l, r;
    initial_permutation(in, l, r);
    if (!decrypt)
        rounds<1>(key, l, r);
    else
        rounds<-1>(key, l, r);
    final_permutation(r, l, out);  // the halves swapped after round 16
}

}  // namespace

void table_key_portable(const uint8_t *key, TableKey &out) {
    // Every key bit adds its fixed share of the subkeys under a mask made from
    // it: no look-up or branch depends on the key.
    uint64_t c, d;
    permuted_choice_1(key, c, d);
    uint64_t sum_c[8] = {}, sum_d[8] = {};
    for (int i = 0; i < 28; ++i) {
        const uint64_t mc = 0 - (c >> 63), md = 0 - (d >> 63);
        for (int w = 0; w < 8; ++w) {
            sum_c[w] ^= mc & table_data::CONTRIB.c[i][w];
            sum_d[w] ^= md & table_data::CONTRIB.d[i][w];
        }
        c <<= 1;
        d <<= 1;
    }
    for (int w = 0; w < 8; ++w) finish_key_pair(w, sum_c[w], sum_d[w], out);
}

void table_key_base(const uint8_t *key, TableKey &out) {
#if defined(PEXAN_DES_SSE2)
    // The same on 128-bit words: C in the low lane, D in the high lane, bit i
    // of each at the top in step i.
    uint64_t c, d;
    permuted_choice_1(key, c, d);
    __m128i v = _mm_set_epi64x(static_cast<long long>(d), static_cast<long long>(c));
    __m128i acc[8];
    for (auto &a : acc) a = _mm_setzero_si128();
    const auto *share = reinterpret_cast<const __m128i *>(table_data::CONTRIB.x2);
    for (int i = 0; i < 28; ++i) {
        const __m128i m = _mm_shuffle_epi32(_mm_srai_epi32(v, 31), 0xF5);  // top bit of each lane
        for (int w = 0; w < 8; ++w) acc[w] = _mm_xor_si128(acc[w], _mm_and_si128(m, _mm_load_si128(share + 8 * i + w)));
        v = _mm_add_epi64(v, v);
    }
    for (int w = 0; w < 8; ++w) {
        const auto sum_c = static_cast<uint64_t>(_mm_cvtsi128_si64(acc[w]));
        const auto sum_d = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc[w], acc[w])));
        finish_key_pair(w, sum_c, sum_d, out);
    }
#else
    table_key_portable(key, out);
#endif
}

void table_key(const uint8_t *key, TableKey &out) {
    if (avx2_usable())
        table_key_avx2(key, out);
    else
        table_key_base(key, out);
}

void table_ip(bool portable, const uint8_t *in, uint32_t &l, uint32_t &r) {
    if (portable)
        initial_permutation_portable(in, l, r);
    else
        initial_permutation(in, l, r);
}

void table_fp(bool portable, uint32_t hi, uint32_t lo, uint8_t *out) {
    if (portable)
        final_permutation_portable(hi, lo, out);
    else
        final_permutation(hi, lo, out);
}

void table_blocks(const TableKey &key, bool decrypt, const uint8_t *in, size_t in_bytes,
                  uint8_t *out, size_t blocks, bool backward) {
    for (size_t n = 0; n < blocks; ++n) {
        const size_t b = backward ? blocks - 1 - n : n;
        const size_t at = 8 * b;
        if (at + 8 <= in_bytes) {
            one_block(key, decrypt, in + at, out + at);
        } else {
            uint8_t pad[8] = {};
            if (at < in_bytes) std::memcpy(pad, in + at, in_bytes - at);
            one_block(key, decrypt, pad, out + at);
        }
    }
}

}  // namespace pexan::des
