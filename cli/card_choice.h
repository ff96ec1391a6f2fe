// The card family a command works on: the one named with --card, or the
// one the reader detects in the slot.
#pragma once

#include <string>

#include "card_families.h"

namespace pexan::cli {

// Detects the family of the card in the reader. Throws Failure when the
// slot is empty or the card is of no known family.
const CardFamily& detect_family();

// The family named with --card, nullptr when none was named. UsageError for
// an unknown name, or one that is not an SLE family while `sle_only`.
// Needs no reader, so options are checked before the port is opened.
const CardFamily* named_family(const std::string& name, bool sle_only);

// `named` when given, else the detected family (Failure when it is not an
// SLE family while `sle_only`).
const CardFamily& choose_family(const CardFamily* named, bool sle_only);

// The address from --address, or from --page and --offset on an AT45D041.
// Empty texts are "not given"; the result defaults to 0. UsageError when
// both forms are given or the address is beyond the card.
int32_t card_address(const CardFamily& family, const std::string& address, const std::string& page,
                     const std::string& offset);

}  // namespace pexan::cli
