#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zentu::test {

// What a program run to its end wrote on stdout; empty when it failed.
std::string outputOf(std::vector<std::string> argv);

// Puts mutter's one monitor at the scale through org.gnome.Mutter.DisplayConfig for the session
// (method 1: temporary), on the bus of the process's environment; false when mutter refused.
bool applyMonitorScale(double scale);

// The one display of `binary --displaylist`, once it shows the interface scale asked for (mutter
// applies a new configuration a moment after it answers); an empty object, and a test failure,
// when it never did.
nlohmann::json displayAtInterfaceScale(const std::string& binary, double scale);

// The layout mode mutter reports (1 logical, 2 physical); 0 when it says none.
int mutterLayoutMode();

} // namespace zentu::test
