#include "eeprom.h"

#include "card_ops.h"
#include "pexan.h"

namespace pexan {
namespace {

// The 4096 and 8192 compares use the top with its low byte cleared: a card
// with one-byte addresses takes the high address byte as its address.
constexpr CapacityProbe kProbes[] = {
    {128, 0x01, 127, 0, {0, 0}},
    {256, 0x02, 255, 1, {127, 0}},
    {512, 0x03, 511, 1, {255, 0}},
    {1024, 0x04, 1023, 1, {511, 0}},
    {2048, 0x05, 2047, 1, {1023, 0}},
    {4096, 0x06, 4095, 1, {0x0F00, 0}},
    {8192, 0x07, 8191, 2, {4095, 0x1F00}},
};

struct Family {
    uint8_t type;
    uint16_t size;
    uint16_t next_size;  // the probe that must fail; 0 for the largest family
};

constexpr Family kFamilies[] = {
    {0x01, 128, 256},   {0x02, 256, 512},   {0x03, 512, 1024},  {0x04, 1024, 2048},
    {0x05, 2048, 4096}, {0x06, 4096, 8192}, {0x07, 8192, 0},
};

constexpr uint8_t kType24c16 = 0x05;
// The 4096 probe's two-byte addresses reach a 24C16 as address 15 (the high
// byte of 4095) followed by a data byte, so check_24c16 keeps that byte.
constexpr uint16_t kGuardAddress = 15;

bool read_byte(Transport& t, uint8_t type, uint16_t address, uint8_t& value) {
    return card_read_memory(t, type, address, 1, &value) == 0;
}

bool write_byte(Transport& t, uint8_t type, uint16_t address, uint8_t value) {
    return card_write_memory(t, type, address, 1, &value) == 0;
}

const Family* find_family(uint8_t type) {
    for (const Family& family : kFamilies)
        if (family.type == type) return &family;
    return nullptr;
}

// The probe of the family's size passes and the next size's fails.
bool probes_pass(Transport& t, const Family& family) {
    if (eeprom_probe(t, family.size) != 0) return false;
    if (family.next_size == 0) return true;
    // The larger probe failing is what this family's test wants, but not
    // when it failed to write its top back: the card may keep the value.
    bool larger_left_changed = false;
    const bool larger_absent = eeprom_probe(t, family.next_size, {}, &larger_left_changed) != 0;
    return larger_absent && !larger_left_changed;
}

// The two-byte addresses of the 4096 and 8192 probes reach a card with
// one-byte addresses as a word address (the high byte) and a data byte:
// 4095 and 3840 reach cell 15, 8191 and 7936 cell 31. The 24C32 and 24C64
// tests keep both cells, read and written back with one-byte addresses. A reader that refuses the one-byte read has a card that does
// not take one-byte addresses, so there is nothing to keep; a read whose
// answer is lost ends the test before anything is written.
constexpr uint16_t kWideProbeCells[] = {15, 31};

struct KeptCell {
    uint16_t address = 0;
    uint8_t value = 0;
    bool kept = false;
};

int16_t check_wide(Transport& t, const Family& family) {
    std::array<KeptCell, std::size(kWideProbeCells)> cells{};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i].address = kWideProbeCells[i];
        const int16_t rc = card_read_memory(t, kType24c16, cells[i].address, 1, &cells[i].value);
        if (rc < 0) return PEXAN_E_CARD_TEST;
        cells[i].kept = rc == 0;
    }
    bool passed = probes_pass(t, family);
    for (const KeptCell& cell : cells)
        if (cell.kept && !write_byte(t, kType24c16, cell.address, cell.value)) passed = false;
    return passed ? 0 : PEXAN_E_CARD_TEST;
}

int16_t check_24c16(Transport& t) {
    uint8_t kept = 0;
    const auto keep_guard = [&] { return read_byte(t, kType24c16, kGuardAddress, kept); };
    if (eeprom_probe(t, 2048, keep_guard) != 0) return PEXAN_E_CARD_TEST;
    bool larger_left_changed = false;
    const int16_t larger = eeprom_probe(t, 4096, {}, &larger_left_changed);
    const bool restored = write_byte(t, kType24c16, kGuardAddress, kept);
    return larger != 0 && !larger_left_changed && restored ? 0 : PEXAN_E_CARD_TEST;
}

}  // namespace

const CapacityProbe* find_probe(uint16_t size) {
    for (const CapacityProbe& probe : kProbes)
        if (probe.size == size) return &probe;
    return nullptr;
}

uint8_t probe_value(const CapacityProbe& probe, uint8_t saved_top, std::span<const uint8_t> compare_bytes) {
    if (probe.compare_count == 0) return static_cast<uint8_t>(saved_top + 1);
    const auto value = static_cast<uint8_t>(compare_bytes[0] + 1);
    if (probe.compare_count > 1 && value == compare_bytes[1]) return static_cast<uint8_t>(compare_bytes[0] + 2);
    return value;
}

int16_t eeprom_probe(Transport& t, uint16_t size, const std::function<bool()>& after_compare_reads,
                     bool* restore_failed) {
    const CapacityProbe* probe = find_probe(size);
    if (!probe) return PEXAN_E_CARD_TEST;
    const uint8_t type = probe->type;
    const std::span<const uint16_t> compare(probe->compare.data(), probe->compare_count);

    uint8_t saved = 0;
    if (!read_byte(t, type, probe->top, saved)) return PEXAN_E_CARD_TEST;
    std::array<uint8_t, 2> before{};
    for (std::size_t i = 0; i < compare.size(); ++i)
        if (!read_byte(t, type, compare[i], before[i])) return PEXAN_E_CARD_TEST;
    if (after_compare_reads && !after_compare_reads()) return PEXAN_E_CARD_TEST;

    const uint8_t value = probe_value(*probe, saved, std::span<const uint8_t>(before.data(), compare.size()));
    const auto restore = [&] {
        const bool done = write_byte(t, type, probe->top, saved);
        if (!done && restore_failed) *restore_failed = true;
        return done;
    };
    const auto restore_and_fail = [&]() -> int16_t {
        (void)restore();
        return PEXAN_E_CARD_TEST;
    };
    if (!write_byte(t, type, probe->top, value)) return restore_and_fail();
    uint8_t read_back = 0;
    if (!read_byte(t, type, probe->top, read_back) || read_back != value) return restore_and_fail();
    for (uint16_t address : compare) {
        // The value showing up lower down means the card wrapped the top address.
        uint8_t lower = 0;
        if (!read_byte(t, type, address, lower) || lower == value) return restore_and_fail();
    }
    return restore() ? 0 : PEXAN_E_CARD_TEST;
}

int16_t eeprom_check(Transport& t, uint8_t type) {
    const Family* family = find_family(type);
    if (!family) return PEXAN_E_CARD_TEST;
    if (type == kType24c16) return check_24c16(t);
    if (type > kType24c16) return check_wide(t, *family);
    return probes_pass(t, *family) ? 0 : PEXAN_E_CARD_TEST;
}

}  // namespace pexan

using namespace pexan;

namespace {

int16_t eeprom_read(uint8_t type, uint16_t address, int16_t length, uint8_t* out) {
    return fold_failure(card_read_memory(card_transport(), type, address, length, out), PEXAN_E_READ);
}

// Writes fail with the read code on these families.
int16_t eeprom_write(uint8_t type, uint16_t address, int16_t length, const uint8_t* data) {
    return fold_failure(card_write_memory(card_transport(), type, address, length, data), PEXAN_E_READ);
}

}  // namespace

extern "C" {

PEXAN_API int16_t PEXAN_CALL read_24c01a(int16_t, uint16_t a, int16_t n, uint8_t* out) { return eeprom_read(0x01, a, n, out); }
PEXAN_API int16_t PEXAN_CALL write_24c01a(int16_t, uint16_t a, int16_t n, const uint8_t* data) { return eeprom_write(0x01, a, n, data); }
PEXAN_API int16_t PEXAN_CALL check_24c01a(int16_t) { return eeprom_check(card_transport(), 0x01); }

PEXAN_API int16_t PEXAN_CALL read_24c02(int16_t, uint16_t a, int16_t n, uint8_t* out) { return eeprom_read(0x02, a, n, out); }
PEXAN_API int16_t PEXAN_CALL write_24c02(int16_t, uint16_t a, int16_t n, const uint8_t* data) { return eeprom_write(0x02, a, n, data); }
PEXAN_API int16_t PEXAN_CALL check_24c02(int16_t) { return eeprom_check(card_transport(), 0x02); }

PEXAN_API int16_t PEXAN_CALL read_24c04(int16_t, uint16_t a, int16_t n, uint8_t* out) { return eeprom_read(0x03, a, n, out); }
PEXAN_API int16_t PEXAN_CALL write_24c04(int16_t, uint16_t a, int16_t n, const uint8_t* data) { return eeprom_write(0x03, a, n, data); }
PEXAN_API int16_t PEXAN_CALL check_24c04(int16_t) { return eeprom_check(card_transport(), 0x03); }

PEXAN_API int16_t PEXAN_CALL read_24c08(int16_t, uint16_t a, int16_t n, uint8_t* out) { return eeprom_read(0x04, a, n, out); }
PEXAN_API int16_t PEXAN_CALL write_24c08(int16_t, uint16_t a, int16_t n, const uint8_t* data) { return eeprom_write(0x04, a, n, data); }
PEXAN_API int16_t PEXAN_CALL check_24c08(int16_t) { return eeprom_check(card_transport(), 0x04); }

PEXAN_API int16_t PEXAN_CALL read_24c16(int16_t, uint16_t a, int16_t n, uint8_t* out) { return eeprom_read(0x05, a, n, out); }
PEXAN_API int16_t PEXAN_CALL write_24c16(int16_t, uint16_t a, int16_t n, const uint8_t* data) { return eeprom_write(0x05, a, n, data); }
PEXAN_API int16_t PEXAN_CALL check_24c16(int16_t) { return eeprom_check(card_transport(), 0x05); }

PEXAN_API int16_t PEXAN_CALL read_24c32(int16_t, uint16_t a, int16_t n, uint8_t* out) { return eeprom_read(0x06, a, n, out); }
PEXAN_API int16_t PEXAN_CALL write_24c32(int16_t, uint16_t a, int16_t n, const uint8_t* data) { return eeprom_write(0x06, a, n, data); }
PEXAN_API int16_t PEXAN_CALL check_24c32(int16_t) { return eeprom_check(card_transport(), 0x06); }

PEXAN_API int16_t PEXAN_CALL read_24c64(int16_t, uint16_t a, int16_t n, uint8_t* out) { return eeprom_read(0x07, a, n, out); }
PEXAN_API int16_t PEXAN_CALL write_24c64(int16_t, uint16_t a, int16_t n, const uint8_t* data) { return eeprom_write(0x07, a, n, data); }
PEXAN_API int16_t PEXAN_CALL check_24c64(int16_t) { return eeprom_check(card_transport(), 0x07); }

}  // extern "C"
