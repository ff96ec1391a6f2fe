// The table engine's schedule of the last key each thread used: a program
// that encrypts many short records under one key pays the schedule once.
//
// What is kept is the key without its parity bits (the 56 bits the schedule
// is made of, which the schedule holds anyway) and the schedule. The key is
// compared without a data-dependent branch before the one on the result, and
// both are overwritten when the thread ends.
#include <cstdint>

#include "des.h"
#include "des_bytes.h"

namespace pexan::des {
namespace {

constexpr uint64_t kNoParity = 0xFEFEFEFEFEFEFEFEull;

struct KeyCache {
    uint64_t key = 0;
    bool valid = false;
    TableKey schedule{};

    ~KeyCache() { wipe(); }

    void wipe() {
        // Through volatile pointers: stores to an object about to die would
        // otherwise be dropped.
        volatile uint64_t *words = schedule.round;
        for (int i = 0; i < 16; ++i) words[i] = 0;
        *static_cast<volatile uint64_t *>(&key) = 0;
        *static_cast<volatile bool *>(&valid) = false;
    }
};

thread_local KeyCache t_cache;

}  // namespace

const TableKey &table_key_cached(const uint8_t *key) {
    KeyCache &cache = t_cache;
    const uint64_t k = bytes::load_le(key) & kNoParity;
    // All 64 bits are folded into one value before anything depends on it.
    const uint64_t diff = (k ^ cache.key) | static_cast<uint64_t>(!cache.valid);
    if (diff != 0) {
        table_key(key, cache.schedule);
        cache.key = k;
        cache.valid = true;
    }
    return cache.schedule;
}

void table_key_forget() { t_cache.wipe(); }

}  // namespace pexan::des
