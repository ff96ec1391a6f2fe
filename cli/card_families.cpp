/*
 * Lists the card families the reader supports, each with its name, title, byte size, the number
 * detection reports, the slice size for one library call, a count that is nonzero only for the two
 * SLE entries, and the library's read, write and check calls adapted to one shared signature. The
 * templates bind each library function and pass 0 as its first argument; AT45D041 addresses are
 * split into page and offset instead. Lookups find a family by name, ignoring case, or by its
 * detection number; family_names joins the names for help and error texts.
 */
#include "card_families.h"

#include <algorithm>
#include <cctype>

#include "pexan.h"

namespace pexan::cli {

namespace {

// These narrow to the 16-bit types the library takes; the linear families hold at most 8192 bytes,
// so their addresses and slices fit.
uint16_t u16(int32_t value) { return static_cast<uint16_t>(value); }
int16_t s16(int32_t value) { return static_cast<int16_t>(value); }

template <int16_t (*Read)(int16_t, uint16_t, int16_t, uint8_t*)>
int16_t read_linear(int32_t address, int32_t length, uint8_t* out) {
    return Read(0, u16(address), s16(length), out);
}

template <int16_t (*Write)(int16_t, uint16_t, int16_t, const uint8_t*)>
int16_t write_linear(int32_t address, int32_t length, const uint8_t* data) {
    return Write(0, u16(address), s16(length), data);
}

template <int16_t (*Check)(int16_t)>
int16_t check() {
    return Check(0);
}

// A flat address is split into page and offset: 26410 becomes page 100, offset 10 with 264-byte
// pages.
int16_t read_at45(int32_t address, int32_t length, uint8_t* out) {
    return read_45d041(0, u16(address / kAt45PageSize), u16(address % kAt45PageSize), length, out);
}

int16_t write_at45(int32_t address, int32_t length, const uint8_t* data) {
    return write_45d041(0, u16(address / kAt45PageSize), u16(address % kAt45PageSize), length, data);
}

// Slices keep each library call short enough to report progress; 16 pages
// of the AT45D041 are 4224 bytes.
const std::vector<CardFamily> kFamilies = {
    {"sle4442", "SLE4442", 256, 0x35, 256, 3, read_linear<read_42>, write_linear<write_42>, check<check_42>},
    {"sle4428", "SLE4428", 1024, 0x33, 1024, 2, read_linear<read_28>, write_linear<write_28>, check<check_28>},
    {"24c01a", "24C01A", 128, 1, 1024, 0, read_linear<read_24c01a>, write_linear<write_24c01a>, check<check_24c01a>},
    {"24c02", "24C02", 256, 2, 1024, 0, read_linear<read_24c02>, write_linear<write_24c02>, check<check_24c02>},
    {"24c04", "24C04", 512, 3, 1024, 0, read_linear<read_24c04>, write_linear<write_24c04>, check<check_24c04>},
    {"24c08", "24C08", 1024, 4, 1024, 0, read_linear<read_24c08>, write_linear<write_24c08>, check<check_24c08>},
    {"24c16", "24C16", 2048, 5, 1024, 0, read_linear<read_24c16>, write_linear<write_24c16>, check<check_24c16>},
    {"24c32", "24C32", 4096, 6, 1024, 0, read_linear<read_24c32>, write_linear<write_24c32>, check<check_24c32>},
    {"24c64", "24C64", 8192, 7, 1024, 0, read_linear<read_24c64>, write_linear<write_24c64>, check<check_24c64>},
    {"at45d041", "AT45D041", 2048 * kAt45PageSize, 0x0B, 16 * kAt45PageSize, 0, read_at45, write_at45,
     check<check_45d041>},
};

// Names are compared in lower case, so "SLE4442" finds sle4442.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

const std::vector<CardFamily>& card_families() { return kFamilies; }

const CardFamily* find_family(const std::string& name) {
    const std::string wanted = lower(name);
    for (const auto& family : kFamilies)
        if (wanted == family.name || (wanted == "24c01" && std::string(family.name) == "24c01a")) return &family;
    return nullptr;
}

const CardFamily* family_detected_as(int16_t number) {
    // 0 never selects a family; detect_family treats it as no card found.
    if (number == 0) return nullptr;
    for (const auto& family : kFamilies)
        if (family.detected_as == number) return &family;
    return nullptr;
}

// Names are joined with '|', for example "24c02|24c04", and are limited to SLE families when
// sle_only is set.
std::string family_names(bool sle_only) {
    std::string out;
    for (const auto& family : kFamilies) {
        if (sle_only && !family.is_sle()) continue;
        if (!out.empty()) out += '|';
        out += family.name;
    }
    return out;
}

}  // namespace pexan::cli
