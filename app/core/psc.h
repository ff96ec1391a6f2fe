// PSC text to bytes, and the error counter as text for failure messages.
#pragma once

#include <cstdint>
#include <string>

#include "program_state.h"

namespace cardtool {

// Converts six hex digits into state.PscBytes and stores asc_hex's result in
// state.LastStatus. asc_hex upper-cases its text in place, so it works on a
// private copy: the caller's text (the edit box) keeps its case. True when
// the whole text converted; no card command may use PscBytes otherwise.
bool convert_psc(ProgramState& state, const std::string& text);

// The card's PSC error counter in decimal, or "" when it cannot be read. The
// status is deliberately not stored in LastStatus.
std::string ErrorCounterText(uint8_t reader_address);

}  // namespace cardtool
