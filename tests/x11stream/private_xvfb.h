#pragma once

// The stream tests' private Xvfb: the shared test server, with DISPLAY pointed at it for this
// process, since a stream opens its own connection through xcb's DISPLAY.

#include "tests/support/xvfb_server.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace zentu::x11::test {

class PrivateXvfb : public zentu::test::XvfbServer {
  public:
    // Throws std::runtime_error when the server does not come up.
    explicit PrivateXvfb(const std::vector<std::string>& screens,
                         const std::vector<std::string>& extraArguments = {})
        : XvfbServer(screens, extraArguments) {
        setenv("DISPLAY", display().c_str(), 1);
    }
};

} // namespace zentu::x11::test
