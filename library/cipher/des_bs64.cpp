// The bit-sliced engine on plain 64-bit words: 64 blocks a batch, on any CPU.
#include "des.h"
#include "des_bitslice.h"

namespace pexan::des {
namespace {

struct Ops64 {
    using V = uint64_t;
    static constexpr bool kLut3 = false;
    static constexpr size_t kWords = 1;
    static V load(const uint8_t *p) { return bytes::load_le(p); }
    static void store(uint8_t *p, V v) { bytes::store_le(p, v); }
    static V splat(uint64_t v) { return v; }
    template <int N>
    static V shl(V v) { return v << N; }
    template <int N>
    static V shr(V v) { return v >> N; }
};

static_assert(bs::Engine<Ops64>::kBlocks == kBs64Blocks);

}  // namespace

void bs64_batch(const uint8_t *key, bool decrypt, const uint8_t *in, size_t in_bytes,
                uint8_t *out, size_t blocks) {
    bs::Engine<Ops64>::batch(key, decrypt, in, in_bytes, out, blocks);
}

}  // namespace pexan::des
