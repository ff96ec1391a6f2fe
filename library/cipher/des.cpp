// The encrypt and decrypt exports and the choice of engine.
//
// Lengths: any uint16_t length is processed in full (no separate work area
// is needed: every engine reads a batch whole before writing it,
// and batches go last-first when out lies above data, so overlapping buffers
// come out as if all input had been copied first). Exactly `length` bytes are
// read and ceil(length / 8) * 8 written.
//
// Choice by length (see kCost*): whole batches of the widest bit-slice engine
// the CPU runs (AVX-512, AVX2, else 64-bit words), and the remainder by
// whichever of a partly filled batch, narrower engines or the table engine
// costs least. A single block and other short inputs go to the table engine,
// with this thread's cached key schedule.
#include <algorithm>
#include <cstdint>

#include "des.h"
#include "pexan.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define PEXAN_DES_CPUID_GNU 1
#include <cpuid.h>
#elif defined(_MSC_VER) && defined(_M_X64)
#define PEXAN_DES_CPUID_MSVC 1
#include <immintrin.h>
#include <intrin.h>
#endif

namespace pexan::des {
namespace {

bool cpu_has_avx2() {
#if defined(PEXAN_DES_CPUID_GNU)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");  // libgcc also checks the OS saves YMM
#elif defined(PEXAN_DES_CPUID_MSVC)
    int r[4];
    __cpuid(r, 0);
    if (r[0] < 7) return false;
    __cpuid(r, 1);
    const bool osxsave = (r[2] >> 27) & 1, avx = (r[2] >> 28) & 1;
    if (!osxsave || !avx || (_xgetbv(0) & 6) != 6) return false;
    __cpuidex(r, 7, 0);
    return (r[1] >> 5) & 1;
#else
    return false;
#endif
}

// Everything the AVX-512 file may be compiled to use (AVX-512 F, CD, BW, DQ,
// VL, as MSVC's /arch:AVX512 allows; AVX2, FMA and F16C, which GCC's
// -mavx512f allows), and the OS saving the ZMM registers: XCR0 bits 1, 2
// (XMM, YMM), 5, 6, 7 (opmasks, ZMM halves).
bool cpu_has_avx512() {
#if defined(PEXAN_DES_CPUID_GNU) || defined(PEXAN_DES_CPUID_MSVC)
    unsigned r1[4] = {}, r7[4] = {};
#if defined(PEXAN_DES_CPUID_GNU)
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid_count(1, 0, r1[0], r1[1], r1[2], r1[3]);
    __cpuid_count(7, 0, r7[0], r7[1], r7[2], r7[3]);
#else
    int r[4];
    __cpuid(r, 0);
    if (r[0] < 7) return false;
    __cpuidex(r, 1, 0);
    for (int i = 0; i < 4; ++i) r1[i] = static_cast<unsigned>(r[i]);
    __cpuidex(r, 7, 0);
    for (int i = 0; i < 4; ++i) r7[i] = static_cast<unsigned>(r[i]);
#endif
    const auto bit = [](unsigned w, int b) { return ((w >> b) & 1) != 0; };
    const bool fma = bit(r1[2], 12), osxsave = bit(r1[2], 27), avx = bit(r1[2], 28), f16c = bit(r1[2], 29);
    const bool avx2 = bit(r7[1], 5), f = bit(r7[1], 16), dq = bit(r7[1], 17), cd = bit(r7[1], 28),
               bw = bit(r7[1], 30), vl = bit(r7[1], 31);
    if (!(fma && osxsave && avx && f16c && avx2 && f && dq && cd && bw && vl)) return false;
#if defined(PEXAN_DES_CPUID_GNU)
    unsigned lo, hi;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    const unsigned long long xcr0 = lo | (static_cast<unsigned long long>(hi) << 32);
#else
    const unsigned long long xcr0 = _xgetbv(0);
#endif
    return (xcr0 & 0xE6) == 0xE6;
#else
    return false;
#endif
}

// Cost of each piece of work in nanoseconds, as bench_des and cycle counts
// put it on the development machine (AMD EPYC, AVX-512); only the ratios
// matter. A batch costs the same however full.
constexpr size_t kCostTableKey = 50;       // table key schedule, once a call
constexpr size_t kCostTableBlock = 75;     // one block by the table engine
constexpr size_t kCostBs64Batch = 1350;    // one batch of up to 64 blocks
constexpr size_t kCostAvx2Batch = 1300;    // one batch of up to 256 blocks
constexpr size_t kCostAvx512Batch = 1400;  // one batch of up to 512 blocks

// Up to this many blocks the table engine costs less than any batch.
constexpr size_t kTableUpTo =
    (std::min({kCostBs64Batch, kCostAvx2Batch, kCostAvx512Batch}) - kCostTableKey) / kCostTableBlock;

enum class Engine : uint8_t { table, bs64, avx2, avx512 };

struct Level {
    Engine engine;
    size_t batch;  // blocks
    size_t cost;   // of a batch
};
constexpr Level kBs64{Engine::bs64, kBs64Blocks, kCostBs64Batch};
constexpr Level kAvx2{Engine::avx2, kAvx2Blocks, kCostAvx2Batch};
constexpr Level kAvx512{Engine::avx512, kAvx512Blocks, kCostAvx512Batch};

// A run of blocks for one engine (in batches of its size, the last one
// maybe partly filled).
struct Segment {
    Engine engine;
    size_t first;  // first block
    size_t count;  // blocks
};

struct Plan {
    Segment segment[8];  // at most one an engine
    int segments = 0;
    void add(Engine e, size_t first, size_t count) { segment[segments++] = {e, first, count}; }
};

// The cheapest way found for `count` blocks from block `first` on, with the
// bit-slice engines levels[0..n-1] (narrowest first) and the table engine
// (which pays its key schedule): whole batches of the widest, then the
// remainder as one partly filled batch or the narrower way, or all of it the
// narrower way. Adds the segments to `plan` if given; returns the cost.
size_t plan_blocks(Plan *plan, const Level *levels, int n, size_t first, size_t count) {
    if (count == 0) return 0;
    if (n == 0) {
        if (plan) plan->add(Engine::table, first, count);
        return kCostTableKey + count * kCostTableBlock;
    }
    const Level &top = levels[n - 1];
    const size_t full = count / top.batch, rest = count % top.batch, at = first + full * top.batch;
    const size_t rest_below = plan_blocks(nullptr, levels, n - 1, at, rest);
    const bool rest_here = rest != 0 && top.cost <= rest_below;
    const size_t with_top = full * top.cost + (rest_here ? top.cost : rest_below);
    if (plan_blocks(nullptr, levels, n - 1, first, count) <= with_top) return plan_blocks(plan, levels, n - 1, first, count);
    if (plan) {
        if (full || rest_here) plan->add(top.engine, first, full * top.batch + (rest_here ? rest : 0));
        if (!rest_here) plan_blocks(plan, levels, n - 1, at, rest);
    }
    return with_top;
}

Plan make_plan(size_t blocks, Path path) {
    Plan plan;  // (Path::table never comes here: crypt() takes it straight)
    switch (path) {
        case Path::bitslice64: plan.add(Engine::bs64, 0, blocks); return plan;
        case Path::avx2: plan.add(Engine::avx2, 0, blocks); return plan;
        case Path::avx512: plan.add(Engine::avx512, 0, blocks); return plan;
        default: break;
    }
    Level levels[3];
    int n = 0;
    levels[n++] = kBs64;
    if (path != Path::automatic_no_avx2 && avx2_usable()) levels[n++] = kAvx2;
    if (path == Path::automatic && avx512_usable()) levels[n++] = kAvx512;
    plan_blocks(&plan, levels, n, 0, blocks);
    return plan;
}

size_t batch_of(Engine e) {
    switch (e) {
        case Engine::bs64: return kBs64Blocks;
        case Engine::avx2: return kAvx2Blocks;
        case Engine::avx512: return kAvx512Blocks;
        case Engine::table: break;
    }
    return 0;
}

struct Call {
    const uint8_t *key;
    const uint8_t *data;
    size_t length;
    uint8_t *out;
    bool decrypt;
    bool backward;

    // Blocks first..first+count-1 (at least one byte of input is there).
    void batch(Engine engine, size_t first, size_t count) const {
        const size_t at = 8 * first;
        const size_t have = std::min(length - at, 8 * count);
        switch (engine) {
            case Engine::bs64: bs64_batch(key, decrypt, data + at, have, out + at, count); break;
            case Engine::avx2: avx2_batch(key, decrypt, data + at, have, out + at, count); break;
            case Engine::avx512: avx512_batch(key, decrypt, data + at, have, out + at, count); break;
            case Engine::table: break;
        }
    }

    void run(const Segment &s) const {
        if (s.engine == Engine::table) {
            const size_t at = 8 * s.first;
            table_blocks(table_key_cached(key), decrypt, data + at, std::min(length - at, 8 * s.count), out + at,
                         s.count, backward);
            return;
        }
        const size_t size = batch_of(s.engine), batches = (s.count + size - 1) / size;
        for (size_t i = 0; i < batches; ++i) {
            const size_t b = backward ? batches - 1 - i : i;
            batch(s.engine, s.first + b * size, std::min(size, s.count - b * size));
        }
    }
};

}  // namespace

bool avx2_usable() {
    static const bool usable = avx2_built() && cpu_has_avx2();  // first call, not at load
    return usable;
}

bool avx512_usable() {
    static const bool usable = avx512_built() && cpu_has_avx512();
    return usable;
}

bool available(Path path) {
    switch (path) {
        case Path::avx2: return avx2_usable();
        case Path::avx512: return avx512_usable();
        default: return true;
    }
}

void crypt(const uint8_t *key, const uint8_t *data, size_t length, uint8_t *out, bool decrypt,
           Path path) {
    const size_t blocks = (length + 7) / 8;
    if (blocks == 0) return;
    if (!available(path)) path = Path::automatic;
    // Last block first when the output lies above the input, so that no
    // input is overwritten before it has been read.
    const bool backward = reinterpret_cast<uintptr_t>(out) > reinterpret_cast<uintptr_t>(data);
    const bool automatic = path == Path::automatic || path == Path::automatic_no_avx2 ||
                           path == Path::automatic_no_avx512;
    if (path == Path::table || (automatic && blocks <= kTableUpTo)) {
        table_blocks(table_key_cached(key), decrypt, data, length, out, blocks, backward);  // short inputs
        return;
    }
    const Plan plan = make_plan(blocks, path);
    const Call call{key, data, length, out, decrypt, backward};
    for (int i = 0; i < plan.segments; ++i) call.run(plan.segment[backward ? plan.segments - 1 - i : i]);
}

}  // namespace pexan::des

extern "C" {

PEXAN_API int16_t PEXAN_CALL encrypt(const uint8_t *key, const uint8_t *data, uint16_t length, uint8_t *out) {
    pexan::des::crypt(key, data, length, out, false);
    return 0;
}

PEXAN_API int16_t PEXAN_CALL decrypt(const uint8_t *key, const uint8_t *data, uint16_t length, uint8_t *out) {
    pexan::des::crypt(key, data, length, out, true);
    return 0;
}

}  // extern "C"
