// Why the last open failed, in words for people. A code such as -32 cannot
// tell a missing port from one the user may not open; the tools can.
#pragma once

#include <string>

namespace pexan {

// Replaces the kept reason; an empty text means "no reason to give".
void set_open_error(std::string reason);

const std::string& open_error();

}  // namespace pexan
