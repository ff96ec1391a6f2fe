// The bit-sliced engine on AVX2 words: 256 blocks a batch. This file alone is
// compiled with AVX2 enabled (library/CMakeLists.txt); it is only entered
// after the CPU has been seen to support AVX2 (des.cpp). Where the compiler
// does not target x86-64 with AVX2 it builds to a stub.
#include "des.h"

#if (defined(__x86_64__) || defined(_M_X64)) && defined(__AVX2__)
#define PEXAN_DES_AVX2 1
#include <immintrin.h>

#include "des_bitslice.h"
#include "des_table.h"

namespace pexan::des {
namespace {

struct V256 {
    __m256i v;
};
inline V256 operator&(V256 a, V256 b) { return {_mm256_and_si256(a.v, b.v)}; }
inline V256 operator|(V256 a, V256 b) { return {_mm256_or_si256(a.v, b.v)}; }
inline V256 operator^(V256 a, V256 b) { return {_mm256_xor_si256(a.v, b.v)}; }
inline V256 operator~(V256 a) { return {_mm256_xor_si256(a.v, _mm256_set1_epi64x(-1))}; }
inline V256 &operator^=(V256 &a, V256 b) { return a = a ^ b; }
inline V256 andnot(V256 a, V256 b) { return {_mm256_andnot_si256(b.v, a.v)}; }

struct OpsAvx2 {
    using V = V256;
    static constexpr bool kLut3 = false;
    static constexpr size_t kWords = 4;
    static V load(const uint8_t *p) { return {_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p))}; }
    static void store(uint8_t *p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v.v); }
    static V splat(uint64_t v) { return {_mm256_set1_epi64x(static_cast<long long>(v))}; }
    template <int N>
    static V shl(V v) { return {_mm256_slli_epi64(v.v, N)}; }
    template <int N>
    static V shr(V v) { return {_mm256_srli_epi64(v.v, N)}; }
};

static_assert(bs::Engine<OpsAvx2>::kBlocks == kAvx2Blocks);

}  // namespace

bool avx2_built() { return true; }

// The table engine's key schedule (see des_table.cpp) on 256-bit words:
// C in lanes 0 and 1, D in lanes 2 and 3; word w holds rounds 4w to 4w+3.
void table_key_avx2(const uint8_t *key, TableKey &out) {
    uint64_t c, d;
    permuted_choice_1(key, c, d);
    __m256i v = _mm256_set_epi64x(static_cast<long long>(d), static_cast<long long>(d),
                                  static_cast<long long>(c), static_cast<long long>(c));
    const __m256i zero = _mm256_setzero_si256();
    __m256i acc[4] = {zero, zero, zero, zero};
    const auto *share = reinterpret_cast<const __m256i *>(table_data::CONTRIB.x4);
    for (int i = 0; i < 28; ++i) {
        const __m256i m = _mm256_cmpgt_epi64(zero, v);  // the top bit of each lane
        for (int w = 0; w < 4; ++w)
            acc[w] = _mm256_xor_si256(acc[w], _mm256_and_si256(m, _mm256_load_si256(share + 4 * i + w)));
        v = _mm256_add_epi64(v, v);
    }
    for (int w = 0; w < 4; ++w) {
        alignas(32) uint64_t lanes[4];
        _mm256_store_si256(reinterpret_cast<__m256i *>(lanes), acc[w]);
        finish_key_pair(2 * w, lanes[0], lanes[2], out);
        finish_key_pair(2 * w + 1, lanes[1], lanes[3], out);
    }
}

void avx2_batch(const uint8_t *key, bool decrypt, const uint8_t *in, size_t in_bytes,
                uint8_t *out, size_t blocks) {
    bs::Engine<OpsAvx2>::batch(key, decrypt, in, in_bytes, out, blocks);
}

}  // namespace pexan::des

#else
#include <cstring>

namespace pexan::des {

bool avx2_built() { return false; }

void table_key_avx2(const uint8_t *key, TableKey &out) { table_key_base(key, out); }

// Never chosen when not built; kept correct all the same.
void avx2_batch(const uint8_t *key, bool decrypt, const uint8_t *in, size_t in_bytes,
                uint8_t *out, size_t blocks) {
    uint8_t buf[8 * kAvx2Blocks] = {};
    std::memcpy(buf, in, in_bytes);  // all input first: out may overlap in
    for (size_t b = 0; b < blocks; b += kBs64Blocks) {
        const size_t n = blocks - b < kBs64Blocks ? blocks - b : kBs64Blocks;
        bs64_batch(key, decrypt, buf + 8 * b, 8 * n, out + 8 * b, n);
    }
}

}  // namespace pexan::des

#endif
