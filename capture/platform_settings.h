#pragma once

// What the host passes on the command line that reaches the platform's backends.

#include <optional>
#include <string>

namespace zentu {

struct PlatformSettings {
    // The application the host says this program acts for (--app-id): registered with the
    // desktop portal's host registry before the first portal request. None registers nothing.
    std::optional<std::string> appId;
};

} // namespace zentu
