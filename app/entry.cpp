/*
 * Maps the command line to one immediate action or one mode and gives back its exit status. An
 * immediate action ends the process before any mode is looked at. Otherwise the platform is
 * connected and the modes are tested in a fixed order, so that when several flags are given the
 * first match wins, and the single shot runs when none is set.
 */
#include "app/entry.h"

#include "app/display_list.h"
#include "app/process_options.h"
#include "app/scroll_capture_mode.h"
#include "app/single_shot.h"
#include "app/stop_signals.h"
#include "app/usage.h"
#include "app/window_list.h"
#include "capture/desktop_authorisation.h"
#include "capture/fd_write.h"
#include "server/command_server.h"

#include <optional>

namespace zentu {

namespace {

// What an option that changes something did, as a line on standard output (exit 0), or why it
// did not, as one on standard error (exit 1).
int reportDone(const Result<std::string>& done, int outputFd, DiagnosticSink& log) {
    if (!done) {
        log.line(done.error().localizedDescription());
        return 1;
    }
    writeAll(outputFd, *done + "\n");
    return 0;
}

// Runs an option that acts at once and ends the process: its exit status, or none for none.
std::optional<int> runImmediateAction(ImmediateAction action, const PlatformConnector& connect,
                                      int outputFd, DiagnosticSink& log) {
    // connect() is called inside the two cases that query the platform, so the other actions do
    // not connect it.
    switch (action) {
    case ImmediateAction::checkAccessibility:
        writeAll(outputFd, connect().isInputTrusted() ? "trusted\n" : "not-trusted\n");
        return 0;
    case ImmediateAction::capabilities:
        writeAll(outputFd, capabilityReportJson(connect().capabilities()) + "\n");
        return 0;
    case ImmediateAction::installKdeAuthorisation:
        return reportDone(installDesktopAuthorisation(), outputFd, log);
    case ImmediateAction::removeKdeAuthorisation:
        return reportDone(removeDesktopAuthorisation(), outputFd, log);
    case ImmediateAction::help:
        writeAll(outputFd, usageText());
        return 0;
    case ImmediateAction::version:
        writeAll(outputFd, versionText());
        return 0;
    case ImmediateAction::none:
        break;
    }
    // Only `none` gets here, as the other cases return; the empty result tells runProcess to go on
    // to a mode.
    return std::nullopt;
}

} // namespace

int runProcess(const PlatformConnector& connect, const std::vector<std::string>& args, int inputFd,
               int outputFd, DiagnosticSink& log) {
    const OptionScan scan = scanOptions(args);
    if (const std::optional<int> status = runImmediateAction(scan.action, connect, outputFd, log)) {
        return *status;
    }
    const ProcessOptions& options = scan.options;
    // Repeats the precedence of the checks below: with --server and --scroll-capture together the
    // server runs, so this must be false and no stop signals are set up.
    const bool scrollCaptureMode = options.isScrollCaptureMode && !options.isDisplayListMode &&
                                   !options.isWindowListMode && !options.isServerMode;
    // Before the platform starts any thread, so that every thread has the signals blocked.
    std::optional<StopSignals> stopSignals;
    if (scrollCaptureMode) {
        stopSignals.emplace(log);
    }
    // Reached only when no immediate action ran, which keeps connect() to one call per run.
    Platform& platform = connect();

    ScrollAnalysisState analysis;

    if (options.isDisplayListMode) {
        return printDisplayList(platform, outputFd, log);
    }
    if (options.isWindowListMode) {
        printWindowList(platform, outputFd);
        return 0;
    }
    if (options.isServerMode) {
        ServerEnvironment environment{platform, inputFd, outputFd, log, analysis};
        runServer(environment);
        return 0;
    }
    if (scrollCaptureMode) {
        // stopSignals holds a value here because the same flag guarded its emplace above.
        return runScrollCaptureMode(platform, options, outputFd, log, stopSignals->token());
    }
    return runSingleShot(platform, options, outputFd, log, FrameEncoders::standard().png);
}

// Scans the arguments afresh, as runProcess does not hand out its scan. A list combined with
// --server still gives false although the list runs, which only means the ordinary teardown.
bool mayExitWithoutTeardown(const std::vector<std::string>& args) {
    const OptionScan scan = scanOptions(args);
    return scan.action == ImmediateAction::none && !scan.options.isServerMode &&
           !scan.options.isScrollCaptureMode;
}

} // namespace zentu
