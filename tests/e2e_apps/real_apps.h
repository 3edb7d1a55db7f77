#pragma once

#include "tests/support/decoded_image.h"
#include "tests/support/real_app_windows.h"
#include "tests/support/row_comparison.h"
#include "tests/support/x_connection.h"

#include <optional>
#include <string>

namespace zentu::e2e {

// The bounds of the first window of the named application in the binary's window list.
std::optional<test::RootRect> windowOf(const std::string& display, const std::string& name);

// The whole screen as the binary captures it (a failed capture fails the test, and gives an
// empty image).
test::DecodedImage rootScreenshot(const std::string& display);

using test::compareRows;
using test::RowComparison;

} // namespace zentu::e2e
