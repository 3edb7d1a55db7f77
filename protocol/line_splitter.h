#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zentu {

// Splits a command line at the space character only: runs of spaces separate tokens and make no
// empty tokens; tabs and every other byte belong to tokens.
std::vector<std::string> splitCommandLine(std::string_view line);

} // namespace zentu
