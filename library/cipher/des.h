// DES (FIPS 46-3), ECB with zero padding: the internals behind the encrypt
// and decrypt exports. Four engines give identical bytes:
//  - table: one block at a time through combined S-box/P tables. Quick for
//    a few blocks; its look-ups are indexed by secret values (not
//    constant-time), though its key schedule, IP and IP^-1 are. The last
//    key's schedule is kept per thread for the next call.
//  - bit-sliced on 64-bit words: 64 blocks at once, the S-boxes as gate
//    networks; constant-time, any CPU.
//  - bit-sliced on AVX2 words: 256 blocks at once, the same networks;
//    constant-time, x86-64 with AVX2 at run time only.
//  - bit-sliced on AVX-512 words: 512 blocks at once, networks of
//    three-input gates (one vpternlog each); constant-time, x86-64 with
//    AVX-512F at run time only.
// crypt() picks by length and CPU: the table engine for short inputs,
// batches of the widest bit-slice engine above, the remainder the cheapest
// way (des.cpp). Tests and benchmarks may force an engine.
#ifndef PEXAN_CIPHER_DES_H
#define PEXAN_CIPHER_DES_H

#include <cstddef>
#include <cstdint>

namespace pexan::des {

enum class Path {
    automatic,          // by length and CPU, as the exports do
    table,              // every block by the table engine
    bitslice64,         // every block by the 64-bit bit-slice engine
    avx2,               // every block by the AVX2 bit-slice engine (if available)
    avx512,             // every block by the AVX-512 bit-slice engine (if available)
    automatic_no_avx2,  // the automatic choice as on a CPU without AVX2 (nor AVX-512)
    automatic_no_avx512,  // the automatic choice as on a CPU with AVX2 but no AVX-512
};

// Whether an engine can run here (the vector ones need the CPU and the build).
bool available(Path path);
bool avx2_usable();    // the AVX2 file is built for AVX2 and the CPU has it
bool avx512_usable();  // the AVX-512 file is built for it and the CPU has it

// ECB over ceil(length / 8) blocks, the last one padded with zero bytes.
// Reads exactly `length` bytes of `data`, writes exactly ceil(length/8)*8
// bytes of `out`; `out` may be `data` or overlap it. Keeps no state. A path
// that is not available falls back to automatic.
void crypt(const uint8_t *key, const uint8_t *data, size_t length, uint8_t *out, bool decrypt,
           Path path = Path::automatic);

// ---- Engines (used by crypt and by the tests) ----

// Table engine: subkeys laid out for the combined tables, two words a round.
// Round r's 48-bit subkey in 8 six-bit chunks, one a byte: S-boxes 1, 3, 5, 7
// in bytes 7, 6, 5, 4 and S-boxes 2, 4, 6, 8 in bytes 3, 2, 1, 0.
struct TableKey {
    uint64_t round[16];
};
void table_key(const uint8_t *key, TableKey &out);           // AVX2 if usable, else base
// This thread's schedule of `key`, made now unless it is the last key this
// thread used (compared in constant time). Valid until the thread's next
// call; wiped when the thread ends.
const TableKey &table_key_cached(const uint8_t *key);
void table_key_forget();  // wipes this thread's cached key and schedule now
void table_key_base(const uint8_t *key, TableKey &out);      // SSE2 (x86-64) or portable
void table_key_avx2(const uint8_t *key, TableKey &out);      // only if avx2_usable()
void table_key_portable(const uint8_t *key, TableKey &out);  // plain 64-bit words
// IP to the halves L0, R0 and IP^-1 of hi:lo, as the table engine does them
// (SSE2 on x86-64), or `portable`ly as elsewhere; for the tests.
void table_ip(bool portable, const uint8_t *in, uint32_t &l, uint32_t &r);
void table_fp(bool portable, uint32_t hi, uint32_t lo, uint8_t *out);
// `blocks` blocks from `in` (of which `in_bytes` bytes are there, the rest
// zero) to `out`; last block first if `backward` (for overlapping buffers).
void table_blocks(const TableKey &key, bool decrypt, const uint8_t *in, size_t in_bytes,
                  uint8_t *out, size_t blocks, bool backward);

// Bit-slice engines: one batch of at most kBs64Blocks / kAvx2Blocks /
// kAvx512Blocks blocks. All input is read before the first output byte is
// written.
inline constexpr size_t kBs64Blocks = 64;
inline constexpr size_t kAvx2Blocks = 256;
inline constexpr size_t kAvx512Blocks = 512;
void bs64_batch(const uint8_t *key, bool decrypt, const uint8_t *in, size_t in_bytes,
                uint8_t *out, size_t blocks);
bool avx2_built();  // false where the AVX2 file compiled to a stub
void avx2_batch(const uint8_t *key, bool decrypt, const uint8_t *in, size_t in_bytes,
                uint8_t *out, size_t blocks);
bool avx512_built();  // false where the AVX-512 file compiled to a stub
void avx512_batch(const uint8_t *key, bool decrypt, const uint8_t *in, size_t in_bytes,
                  uint8_t *out, size_t blocks);

}  // namespace pexan::des

#endif
