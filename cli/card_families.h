// The card families the reader takes, with their sizes and the library's
// read, write and test calls behind one shape. Addresses are linear: an
// AT45D041 address is page * 264 + offset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pexan::cli {

struct CardFamily {
    const char* name;         // as typed with --card
    const char* title;        // as printed
    int32_t size;             // bytes of memory
    int16_t detected_as;      // check_cardtype's number
    int32_t slice;            // bytes per library call in long transfers
    int psc_bytes;            // 0 for families without a PSC
    int16_t (*read)(int32_t address, int32_t length, uint8_t* out);
    int16_t (*write)(int32_t address, int32_t length, const uint8_t* data);
    int16_t (*check)();

    bool is_sle() const { return psc_bytes != 0; }
    bool is_at45() const { return detected_as == 0x0B; }
};

const std::vector<CardFamily>& card_families();

// By --card name (any case); nullptr when unknown.
const CardFamily* find_family(const std::string& name);

// By check_cardtype's number; nullptr for 0 and unknown numbers.
const CardFamily* family_detected_as(int16_t number);

// "sle4442|sle4428|24c01a|..." for help texts.
std::string family_names(bool sle_only = false);

constexpr int32_t kAt45PageSize = 264;

}  // namespace pexan::cli
