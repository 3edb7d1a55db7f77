#pragma once

#include "capture/platform.h"

#include <optional>
#include <string_view>

namespace zentu {

// The host's own bundle identifier.
inline constexpr std::string_view hostBundleIdentifier = "com.zentu.app";

// True for a window that a still screenshot leaves out: its application's name begins with
// "Zentu" or "Electron", or its bundle identifier is exactly the host's. A window without an
// application is never left out.
inline bool isOwnWindow(const std::optional<Application>& app) {
    if (!app) {
        return false;
    }
    return app->applicationName.starts_with("Zentu") ||
           app->applicationName.starts_with("Electron") ||
           app->bundleIdentifier == hostBundleIdentifier;
}

// True for an application whose windows a live stream leaves out: by identifier only.
inline bool isExcludedFromStream(const Application& app) {
    return app.bundleIdentifier == hostBundleIdentifier;
}

} // namespace zentu
