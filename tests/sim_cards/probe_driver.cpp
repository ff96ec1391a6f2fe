/*
 * Drives the EEPROM capacity probes against a card model through one-byte reads and writes sent to
 * `handle`. A probe looks up its size's row and saves the byte at the top address and at each
 * compare address. It then writes a value at the top that differs from the compare bytes, reads it
 * back, and fails if any compare address now shows that value. It always tries to put the saved
 * top byte back. `check` probes the code's own size and then double that size, and passes only
 * when the first probe holds and the second does not; `guard_byte_` carries address 15 between
 * `probe` and `check`.
 */
#include "probe_driver.h"

#include <vector>

#include "requests.h"

namespace pexan::sim::test {

namespace {
// One probe: its size, the type code sent with each request, the top address (size - 1), and the
// addresses where that top address lands on a smaller chip that wraps.
struct ProbeRow {
    unsigned size;
    uint8_t code;
    unsigned top;
    std::vector<unsigned> compares;
};

const ProbeRow* row_for(unsigned size) {
    // The code in each row satisfies size == 64 << code, which is how `check` finds its row: 0x05
    // gives 64 << 5 = 2048.
    static const ProbeRow rows[] = {
        {128, 0x01, 127, {}},        {256, 0x02, 255, {127}},     {512, 0x03, 511, {255}},
        {1024, 0x04, 1023, {511}},   {2048, 0x05, 2047, {1023}},  {4096, 0x06, 4095, {3840}},
        {8192, 0x07, 8191, {4095, 7936}},
    };
    for (const auto& row : rows) {
        if (row.size == size) return &row;
    }
    return nullptr;
}
}  // namespace

bool ProbeDriver::read(uint8_t code, unsigned address, uint8_t* out) {
    const Answer answer = card_.handle(kRead, memory_read(code, address, 1));
    if (answer.status != 0 || answer.data.size() != 1) return false;
    *out = answer.data[0];
    return true;
}

bool ProbeDriver::write(uint8_t code, unsigned address, uint8_t value) {
    return card_.handle(kWrite, memory_write(code, address, {value})).status == 0;
}

bool ProbeDriver::probe(unsigned size) { return probe(size, false); }

bool ProbeDriver::probe(unsigned size, bool guard_address_15) {
    const ProbeRow* row = row_for(size);
    if (row == nullptr) return false;
    uint8_t saved = 0;
    if (!read(row->code, row->top, &saved)) return false;
    std::vector<uint8_t> before;
    for (unsigned address : row->compares) {
        uint8_t byte = 0;
        if (!read(row->code, address, &byte)) return false;
        before.push_back(byte);
    }
    // check_24c16 keeps address 15 here: the 4096 probe's two-byte
    // addresses can reach it on a one-byte chip.
    if (guard_address_15 && !read(0x05, 15, &guard_byte_)) return false;
    // The test value is one more than the first compare byte, or one more than the saved byte when
    // there are no compares (128). Only the 8192 row has a second compare: with before {0x10,
    // 0x11}, v would be 0x11 and match it, so it becomes 0x12.
    uint8_t v = static_cast<uint8_t>((before.empty() ? saved : before[0]) + 1);
    if (size == 8192 && v == before[1]) v = static_cast<uint8_t>(before[0] + 2);

    // Every failure after the first write tries to put the saved top byte back. The result of that
    // write is ignored, and the probe reports false.
    const auto fail = [&] {
        write(row->code, row->top, saved);
        return false;
    };
    if (!write(row->code, row->top, v)) return fail();
    uint8_t back = 0;
    if (!read(row->code, row->top, &back) || back != v) return fail();
    for (unsigned address : row->compares) {
        uint8_t byte = 0;
        // A compare address that reads back v means the write to the top address wrapped onto it,
        // so the chip is smaller than this size.
        if (!read(row->code, address, &byte) || byte == v) return fail();
    }
    // A passing probe still reports false if the saved byte cannot be written back.
    return write(row->code, row->top, saved);
}

int ProbeDriver::check(uint8_t code) {
    constexpr int kFail = -10;
    // The size for a code, for example 0x03 gives 64 << 3 = 512.
    const unsigned size = 64u << code;
    const bool guarded = code == 0x05;
    if (!probe(size, guarded)) return kFail;
    // 8192 is the last row, so there is no larger size to try.
    if (code == 0x07) return 0;
    const bool larger = probe(2 * size);
    // Address 15 is written back after the larger probe, because that probe (4096 for code 0x05)
    // is the one whose writes can reach it.
    if (guarded && !write(0x05, 15, guard_byte_)) return kFail;
    // The chip is the size its code names only when the next size up fails.
    return larger ? kFail : 0;
}

}  // namespace pexan::sim::test
