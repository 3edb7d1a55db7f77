#pragma once

// What this desktop lets the helper do, found out without showing a dialog or injecting
// anything: the platform and backend chosen, the versions of what they use, and for each
// capability whether it works, whether a dialog comes first and whether a grant is remembered.

#include "capture/result.h"

#include <string>
#include <utility>
#include <vector>

namespace zentu {

// One capability as this desktop offers it.
struct Capability {
    // Works here now (after the dialog when needsDialog is set).
    bool works = false;
    // The desktop asks the user before the first use of this process.
    bool needsDialog = false;
    // A grant the user gave before is kept, so no dialog comes.
    bool grantRemembered = false;
    // Why it does not work, or what comes with it; empty when nothing needs saying.
    std::string reason;
};

// Capabilities that work without a dialog or grant.
inline Capability works() {
    return Capability{true, false, false, {}};
}
// A capability that does not work here, and why.
inline Capability missing(std::string reason) {
    return Capability{false, false, false, std::move(reason)};
}

// Works when the status is done, else missing with its reason.
inline Capability capabilityOf(const Status& status) {
    return status ? works() : missing(status.error().localizedDescription());
}

// The whole report; the order of the members is the order of the JSON keys.
struct CapabilityReport {
    // "x11" or "wayland".
    std::string platform;
    // "x11", "wlroots", "kwin", "kwin via portal" or "gnome portal".
    std::string backend;
    // What the backend uses and at which version: X extensions ("XTEST" "2.2"), Wayland globals
    // as the compositor offers them ("wl_output" "4"), portal interfaces.
    std::vector<std::pair<std::string, std::string>> versions;
    Capability singleShot;
    Capability excludeHostWindows;
    Capability windowList;
    Capability displayList;
    Capability inputInjection;
    Capability streams;
    Capability scrollCapture;
    // One window's own pixels by its window-list id (windowcapture, --window-id), and a stream
    // of them (windowstreamstart).
    Capability windowCapture;
    Capability windowStreams;
};

// A report of that platform and backend with nothing found out yet.
inline CapabilityReport reportOf(std::string platform, std::string backend) {
    CapabilityReport report;
    report.platform = std::move(platform);
    report.backend = std::move(backend);
    return report;
}

// A scrolling capture streams the region and turns the wheel: it works where both do, asks
// where either asks, and is remembered only where both grants are.
Capability scrollCaptureFrom(const Capability& streams, const Capability& input);

// The report as one line of compact JSON, without a line feed.
std::string capabilityReportJson(const CapabilityReport& report);

} // namespace zentu
