// The bit-sliced engine on AVX-512 words: 512 blocks a batch, the S-boxes as
// three-input networks with one vpternlog a gate. This file alone is compiled
// for AVX-512F (library/CMakeLists.txt); it is only entered after the CPU has
// been seen to support it (des.cpp). Where the compiler does not target
// x86-64 with AVX-512F it builds to a stub.
#include "des.h"

#if (defined(__x86_64__) || defined(_M_X64)) && defined(__AVX512F__)
#include <immintrin.h>

#include "des_bitslice.h"

namespace pexan::des {
namespace {

struct V512 {
    __m512i v;
};
inline V512 operator&(V512 a, V512 b) { return {_mm512_and_si512(a.v, b.v)}; }
inline V512 operator|(V512 a, V512 b) { return {_mm512_or_si512(a.v, b.v)}; }
inline V512 operator^(V512 a, V512 b) { return {_mm512_xor_si512(a.v, b.v)}; }
inline V512 operator~(V512 a) { return {_mm512_ternarylogic_epi64(a.v, a.v, a.v, 0x55)}; }
inline V512 &operator^=(V512 &a, V512 b) { return a = a ^ b; }
inline V512 andnot(V512 a, V512 b) { return {_mm512_andnot_si512(b.v, a.v)}; }
template <unsigned F>
inline V512 lut(V512 x, V512 y, V512 z) {
    return {_mm512_ternarylogic_epi64(x.v, y.v, z.v, static_cast<int>(F))};
}

struct OpsAvx512 {
    using V = V512;
    static constexpr bool kLut3 = true;
    static constexpr size_t kWords = 8;
    static V load(const uint8_t *p) { return {_mm512_loadu_si512(p)}; }
    static void store(uint8_t *p, V v) { _mm512_storeu_si512(p, v.v); }
    static V splat(uint64_t v) { return {_mm512_set1_epi64(static_cast<long long>(v))}; }
    // The zero-masked forms with every lane on are the plain shifts; the
    // unmasked intrinsics trip GCC 12's -Wuninitialized.
    template <int N>
    static V shl(V v) { return {_mm512_maskz_slli_epi64(0xFF, v.v, N)}; }
    template <int N>
    static V shr(V v) { return {_mm512_maskz_srli_epi64(0xFF, v.v, N)}; }
};

static_assert(bs::Engine<OpsAvx512>::kBlocks == kAvx512Blocks);

}  // namespace

bool avx512_built() { return true; }

void avx512_batch(const uint8_t *key, bool decrypt, const uint8_t *in, size_t in_bytes,
                  uint8_t *out, size_t blocks) {
    bs::Engine<OpsAvx512>::batch(key, decrypt, in, in_bytes, out, blocks);
}

}  // namespace pexan::des

#else
#include <cstring>

namespace pexan::des {

bool avx512_built() { return false; }

// Never chosen when not built; kept correct all the same.
void avx512_batch(const uint8_t *key, bool decrypt, const uint8_t *in, size_t in_bytes,
                  uint8_t *out, size_t blocks) {
    uint8_t buf[8 * kAvx512Blocks] = {};
    std::memcpy(buf, in, in_bytes);  // all input first: out may overlap in
    for (size_t b = 0; b < blocks; b += kBs64Blocks) {
        const size_t n = blocks - b < kBs64Blocks ? blocks - b : kBs64Blocks;
        bs64_batch(key, decrypt, buf + 8 * b, 8 * n, out + 8 * b, n);
    }
}

}  // namespace pexan::des

#endif
