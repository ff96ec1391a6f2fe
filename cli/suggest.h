// "Did you mean ...?" for a mistyped command name.
#pragma once

#include <string>
#include <vector>

namespace pexan::cli {

// The candidate closest to `typed` when it is close enough to be a typo,
// else "".
std::string closest(const std::string& typed, const std::vector<std::string>& candidates);

}  // namespace pexan::cli
