// PSC operations of the two SLE families behind one shape.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "card_families.h"
#include "json_writer.h"
#include "secret_input.h"

namespace pexan::cli {

// The attempts left (set bits of the error counter), or nullopt when the
// counter cannot be read.
std::optional<int> attempts_left(const CardFamily& family);

// "; 2 attempts left", "; the card is locked: no attempts left", or "" when
// the counter cannot be read.
std::string attempts_words(const CardFamily& family);

// Adds "attempts_left": the number, or null when unknown.
JsonObject& add_attempts_left(JsonObject& json, std::optional<int> left);

struct PscPolicy {
    bool last_attempt = false;  // present it even when a single attempt is left
    bool json = false;          // a refusal also prints its JSON object
};

// Reads the error counter first (it costs no attempt) and sends nothing when
// it cannot be read, when the card is locked, or, unless the policy allows
// it, when a single attempt is left: a wrong PSC would then lock the card.
// Otherwise presents the PSC. Throws Failure, saying why, unless the card
// accepts it; with policy.json the refusal is also printed as
// {"card", "presented", "accepted": false, "attempts_left"}. Returns the
// attempts left afterwards (nullopt when the counter cannot be read again).
std::optional<int> present_psc(const CardFamily& family, const Secret& psc, const PscPolicy& policy);

// Writes a new PSC; a PSC must have been accepted. Throws Failure.
void change_psc(const CardFamily& family, const Secret& new_psc);

// The PSC bytes as the card shows them. Throws Failure.
std::vector<uint8_t> read_psc(const CardFamily& family);

// Powers the card off, waits 100 ms and powers it on, each step tried
// twice as the issuing loop does, so that a PSC acceptance is forgotten.
// Throws Failure.
void power_cycle();

}  // namespace pexan::cli
