// The encrypt and decrypt exports and the choice of engine.
//
// Lengths: any uint16_t length is processed in full (the work area of the
// Part is not needed: every engine reads a batch whole before writing it,
// and batches go last-first when out lies above data, so overlapping buffers
// come out as if all input had been copied first). Exactly `length` bytes are
// read and ceil(length / 8) * 8 written.
//
// Choice by length (see kCost*): whole batches of the widest bit-slice engine
// (AVX2 when the CPU has it, else 64-bit words), and the remainder by
// whichever of a partly filled batch, narrower batches or the table engine
// costs least. A single block and other short inputs go to the table engine.
#include <algorithm>
#include <cstdint>

#include "des.h"
#include "pexan.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define PEXAN_DES_CPUID_GNU 1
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

// Cost of each piece of work in nanoseconds, as bench_des and cycle counts
// put it on the development machine (AMD EPYC, 2.1 GHz, AVX2); only the
// ratios matter. A batch costs the same however full. They make the table
// engine serve up to 16 blocks (128 bytes) and bit-slice batches above.
constexpr size_t kCostTableKey = 50;     // table key schedule, once a call
constexpr size_t kCostTableBlock = 75;   // one block by the table engine
constexpr size_t kCostBs64Batch = 1350;  // one batch of up to 64 blocks
constexpr size_t kCostAvx2Batch = 1300;  // one batch of up to 256 blocks

// Up to this many blocks the table engine costs less than any batch.
constexpr size_t kTableUpTo = (std::min(kCostBs64Batch, kCostAvx2Batch) - kCostTableKey) / kCostTableBlock;

enum class Engine : uint8_t { table, bs64, avx2 };

struct Segment {
    Engine engine;
    size_t first;  // first block
    size_t count;  // blocks
};

// Whole batches of one engine, then a few segments for the rest.
struct Plan {
    Engine head = Engine::table;
    size_t head_batch = 1, head_batches = 0;
    Segment tail[8];
    int tails = 0;
    void add(Engine e, size_t first, size_t count) { tail[tails++] = {e, first, count}; }
};

size_t ceil_div(size_t a, size_t b) { return (a + b - 1) / b; }

// The cheapest way found for `count` blocks from block `first` on, with
// 64-bit batches and the table engine (the latter paying its key schedule).
size_t plan_narrow(Plan *plan, size_t first, size_t count) {
    const size_t full = count / kBs64Blocks, rest = count % kBs64Blocks;
    const size_t rest_table = rest ? kCostTableKey + rest * kCostTableBlock : 0;
    const size_t rest_bs64 = rest ? kCostBs64Batch : 0;
    const size_t all_table = count ? kCostTableKey + count * kCostTableBlock : 0;
    const size_t with_bs64 = full * kCostBs64Batch + std::min(rest_table, rest_bs64);
    if (all_table <= with_bs64) {
        if (plan && count) plan->add(Engine::table, first, count);
        return all_table;
    }
    if (plan) {
        for (size_t b = 0; b < full; ++b) plan->add(Engine::bs64, first + b * kBs64Blocks, kBs64Blocks);
        if (rest) plan->add(rest_table < rest_bs64 ? Engine::table : Engine::bs64, first + full * kBs64Blocks, rest);
    }
    return with_bs64;
}

Plan make_plan(size_t blocks, Path path) {
    Plan plan;  // (Path::table never comes here: crypt() takes it straight)
    if (path == Path::automatic && !avx2_usable()) path = Path::automatic_no_avx2;
    if (path == Path::bitslice64 || path == Path::automatic_no_avx2) {
        plan.head = Engine::bs64;
        plan.head_batch = kBs64Blocks;
        plan.head_batches = blocks / kBs64Blocks;
        const size_t rest = blocks % kBs64Blocks;
        if (rest == 0) return plan;
        if (path == Path::bitslice64)
            plan.add(Engine::bs64, blocks - rest, rest);
        else
            plan_narrow(&plan, blocks - rest, rest);
        return plan;
    }
    plan.head = Engine::avx2;
    plan.head_batch = kAvx2Blocks;
    plan.head_batches = blocks / kAvx2Blocks;
    const size_t rest = blocks % kAvx2Blocks, first = blocks - rest;
    if (rest == 0) return plan;
    if (path == Path::avx2 || kCostAvx2Batch <= plan_narrow(nullptr, first, rest))
        plan.add(Engine::avx2, first, rest);
    else
        plan_narrow(&plan, first, rest);
    return plan;
}

struct Call {
    const uint8_t *key;
    const uint8_t *data;
    size_t length;
    uint8_t *out;
    bool decrypt;
    bool backward;
    bool have_table_key = false;
    TableKey table_key_storage;

    void run(Engine engine, size_t first, size_t count) {
        const size_t at = 8 * first;
        const size_t have = std::min(length - at, 8 * count);  // at < length: no empty block
        switch (engine) {
            case Engine::table:
                if (!have_table_key) {
                    table_key(key, table_key_storage);
                    have_table_key = true;
                }
                table_blocks(table_key_storage, decrypt, data + at, have, out + at, count, backward);
                break;
            case Engine::bs64:
                bs64_batch(key, decrypt, data + at, have, out + at, count);
                break;
            case Engine::avx2:
                avx2_batch(key, decrypt, data + at, have, out + at, count);
                break;
        }
    }
};

}  // namespace

bool avx2_usable() {
    static const bool usable = avx2_built() && cpu_has_avx2();  // first call, not at load
    return usable;
}

bool available(Path path) { return path != Path::avx2 || avx2_usable(); }

void crypt(const uint8_t *key, const uint8_t *data, size_t length, uint8_t *out, bool decrypt,
           Path path) {
    const size_t blocks = ceil_div(length, 8);
    if (blocks == 0) return;
    if (!available(path)) path = Path::automatic;
    // Last block first when the output lies above the input, so that no
    // input is overwritten before it has been read.
    const bool backward = reinterpret_cast<uintptr_t>(out) > reinterpret_cast<uintptr_t>(data);
    const bool automatic = path == Path::automatic || path == Path::automatic_no_avx2;
    if (path == Path::table || (automatic && blocks <= kTableUpTo)) {
        TableKey table;  // short inputs: straight to the table engine
        table_key(key, table);
        table_blocks(table, decrypt, data, length, out, blocks, backward);
        return;
    }
    const Plan plan = make_plan(blocks, path);
    Call call{key, data, length, out, decrypt, backward, false, {}};
    if (!backward) {
        for (size_t b = 0; b < plan.head_batches; ++b) call.run(plan.head, b * plan.head_batch, plan.head_batch);
        for (int s = 0; s < plan.tails; ++s) call.run(plan.tail[s].engine, plan.tail[s].first, plan.tail[s].count);
    } else {
        for (int s = plan.tails - 1; s >= 0; --s) call.run(plan.tail[s].engine, plan.tail[s].first, plan.tail[s].count);
        for (size_t b = plan.head_batches; b-- > 0;) call.run(plan.head, b * plan.head_batch, plan.head_batch);
    }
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
