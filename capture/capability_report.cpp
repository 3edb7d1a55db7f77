/*
 * Derives the scrolling-capture capability from the stream and input ones, and turns a finished
 * report into JSON text. The two public functions share no state: the serializer writes the scroll
 * entry as it finds it in the report, so a caller has to store the derived value there first.
 * Ordered JSON objects keep the keys in insertion order.
 */
#include "capture/capability_report.h"

#include <nlohmann/json.hpp>

namespace zentu {

Capability scrollCaptureFrom(const Capability& streams, const Capability& input) {
    Capability capture;
    capture.works = streams.works && input.works;
    capture.needsDialog = streams.needsDialog || input.needsDialog;
    // A side that needs no dialog counts as kept, since it has no grant to lose.
    const bool streamGrantKept = streams.grantRemembered || !streams.needsDialog;
    const bool inputGrantKept = input.grantRemembered || !input.needsDialog;
    // At least one real grant is required: streams remembered and input dialog-free gives true,
    // but two dialog-free sides give false.
    capture.grantRemembered =
        (streams.grantRemembered || input.grantRemembered) && streamGrantKept && inputGrantKept;
    // When both sides fail, only the stream's reason is reported; when both work, the reason stays
    // empty and any note they carry is dropped.
    if (!streams.works) {
        capture.reason = "no stream: " + streams.reason;
    } else if (!input.works) {
        capture.reason = "no wheel: " + input.reason;
    }
    return capture;
}

namespace {

nlohmann::ordered_json capabilityJson(const Capability& capability) {
    nlohmann::ordered_json entry{{"works", capability.works},
                                 {"needsDialog", capability.needsDialog},
                                 {"grantRemembered", capability.grantRemembered}};
    // The key is left out when there is no reason, so readers must treat it as optional.
    if (!capability.reason.empty()) {
        entry["reason"] = capability.reason;
    }
    return entry;
}

} // namespace

std::string capabilityReportJson(const CapabilityReport& report) {
    // Starting from an explicit object makes an empty version list come out as {} instead of null.
    // A repeated name keeps its first position but takes the last version.
    nlohmann::ordered_json versions = nlohmann::ordered_json::object();
    for (const auto& [name, version] : report.versions) {
        versions[name] = version;
    }
    const nlohmann::ordered_json capabilities{
        {"singleShot", capabilityJson(report.singleShot)},
        {"excludeHostWindows", capabilityJson(report.excludeHostWindows)},
        {"windowList", capabilityJson(report.windowList)},
        {"displayList", capabilityJson(report.displayList)},
        {"inputInjection", capabilityJson(report.inputInjection)},
        {"streams", capabilityJson(report.streams)},
        {"scrollCapture", capabilityJson(report.scrollCapture)},
        {"windowCapture", capabilityJson(report.windowCapture)},
        {"windowStreams", capabilityJson(report.windowStreams)},
    };
    const nlohmann::ordered_json json{{"platform", report.platform},
                                      {"backend", report.backend},
                                      {"versions", versions},
                                      {"capabilities", capabilities}};
    // Replaces bytes that are no UTF-8 (a reason quoting a broken name) instead of throwing.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace zentu
