// PSC text to bytes, and the error counter as text for failure messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "program_state.h"

namespace cardtool {

// Converts six hex digits into state.PscBytes and stores asc_hex's result in
// state.LastStatus. asc_hex upper-cases its text in place, so it works on a
// private copy: the caller's text (the edit box) keeps its case. True when
// the whole text converted; no card command may use PscBytes otherwise.
bool convert_psc(ProgramState& state, const std::string& text);

// True when two PSC texts are the same, hex letters in either case.
bool same_psc_text(const std::string& a, const std::string& b);

// Overwrites a text that held a secret, so that it is not left in freed memory.
void wipe(std::string& secret);

// The card's PSC error counter in decimal, or "" when it cannot be read. The
// status is deliberately not stored in LastStatus.
std::string ErrorCounterText(uint8_t reader_address);

// The same in two steps: the attempts left (nullopt when the counter cannot
// be read), and their text.
std::optional<int16_t> read_attempts(uint8_t reader_address);
std::string counter_text(std::optional<int16_t> attempts);

}  // namespace cardtool
