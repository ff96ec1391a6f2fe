// PSC operations of the two SLE families behind one shape.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "card_families.h"
#include "secret_input.h"

namespace pexan::cli {

// The attempts left (set bits of the error counter), or nullopt when the
// counter cannot be read.
std::optional<int> attempts_left(const CardFamily& family);

// "; 2 attempts left", "; the card is locked: no attempts left", or "" when
// the counter cannot be read.
std::string attempts_words(const CardFamily& family);

// Presents the PSC. Throws Failure with the attempts left when refused.
void present_psc(const CardFamily& family, const Secret& psc);

// Writes a new PSC; a PSC must have been accepted. Throws Failure.
void change_psc(const CardFamily& family, const Secret& new_psc);

// The PSC bytes as the card shows them. Throws Failure.
std::vector<uint8_t> read_psc(const CardFamily& family);

// Powers the card off, waits 100 ms and powers it on, each step tried
// twice as the issuing loop does, so that a PSC acceptance is forgotten.
// Throws Failure.
void power_cycle();

}  // namespace pexan::cli
