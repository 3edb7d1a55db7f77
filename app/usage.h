#pragma once

#include <string>

namespace zentu {

// The text --help prints.
std::string usageText();
// The text --version prints.
std::string versionText();

} // namespace zentu
