/*
 * Builds a private compositor in its own directory under /tmp and runs programs against it. The
 * two factories, startSway and startWeston, first call prepareUser, which fixes the user and the
 * directory, then launch the compositor and poll that directory until its sockets appear. The
 * socket names found there feed environment(), which start() lays over every child's settings, so
 * nothing can be started usefully before the wait succeeds. Commands pass through asUser, which
 * lowers privileges only when prepareUser stored a uid. The destructor stops the compositor and
 * then deletes the directory, also for a session whose start failed halfway.
 */
#include "tests/e2e_wayland/compositor_session.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace zentu::wayland_e2e {

namespace {

namespace fs = std::filesystem;

constexpr const char* testUser = "zentu-wayland";

} // namespace

// Earlier directories win: the caller's PATH is searched first, then the four system directories
// appended to it. With PATH unset the string starts with ':', which gives an empty first entry.
std::string findProgram(const std::string& program) {
    const char* path = std::getenv("PATH");
    const std::string dirs = std::string(path ? path : "") + ":/usr/sbin:/usr/bin:/sbin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        // At the last entry find gives npos, which min turns into the string's length; start then
        // becomes length + 1 and ends the loop.
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        // An empty entry is skipped, since it would otherwise be tried as "/" + program in the
        // root directory.
        if (end > start && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return {};
}

namespace {

bool onPath(const std::string& program) {
    return !findProgram(program).empty();
}

// Runs a command to its end (as this process's user); true when it exited 0.
bool runQuietly(std::vector<std::string> argv) {
    test::ProcessOptions options;
    options.argv = std::move(argv);
    options.stdinMode = test::StreamMode::discard;
    test::Process process(options);
    const std::optional<test::ExitStatus> status = process.waitExit();
    return status && *status == test::exitCode(0);
}

} // namespace

const std::vector<OutputLayout>& twoOutputs() {
    // The second output begins at x = 1280, the first one's right edge, and 100 lower, so the
    // layout reaches x = 1280 + 1024 = 2304 and y = 100 + 768 = 868.
    static const std::vector<OutputLayout> outputs = {{"HEADLESS-1", 1280, 720, 0, 0},
                                                      {"HEADLESS-2", 1024, 768, 1280, 100}};
    return outputs;
}

// Unset, empty and "false" mean no; every other value counts as CI, even "0".
bool compositorRequired() {
    const char* ci = std::getenv("CI");
    return ci && *ci && std::string(ci) != "false";
}

// Must run before asUser and installed, which read uid_, gid_ and runtimeDir_. When not root, uid_
// stays empty and everything runs as the current user.
bool CompositorSession::prepareUser(std::string* why) {
    if (geteuid() == 0) {
        // An existing account is reused; useradd runs only when the lookup finds none.
        if (!getpwnam(testUser) &&
            !runQuietly({findProgram("useradd"), "--system", "--no-create-home", "--shell",
                         "/usr/sbin/nologin", testUser})) {
            *why = std::string("cannot create the user ") + testUser;
            return false;
        }
        const passwd* user = getpwnam(testUser);
        if (!user) {
            *why = std::string("no user ") + testUser;
            return false;
        }
        // Copied at once because getpwnam's result points to storage that a later lookup may
        // overwrite.
        uid_ = user->pw_uid;
        gid_ = user->pw_gid;
    }
    // A writable array, because mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/zentu-wayland.XXXXXX";
    if (!mkdtemp(pattern)) {
        *why = "cannot create a runtime directory";
        return false;
    }
    runtimeDir_ = pattern;
    if (uid_ && chown(runtimeDir_.c_str(), *uid_, gid_) != 0) {
        *why = "cannot hand the runtime directory to the test user";
        return false;
    }
    fs::permissions(runtimeDir_, fs::perms::owner_all, fs::perm_options::replace);
    return true;
}

// setpriv replaces itself with the given program, so the process id held for the child is the
// program's own. Clearing the groups keeps root's supplementary groups from being passed on.
std::vector<std::string> CompositorSession::asUser(std::vector<std::string> argv) const {
    if (!uid_) {
        return argv;
    }
    std::vector<std::string> wrapped = {findProgram("setpriv"), "--reuid=" + std::to_string(*uid_),
                                        "--regid=" + std::to_string(gid_), "--clear-groups"};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

// A bare name such as "swaymsg" is looked up and never copied. A path is copied once under its
// file name alone, so two programs with the same file name would share the first copy.
std::string CompositorSession::installed(const std::string& path) const {
    if (path.find('/') == std::string::npos) {
        return findProgram(path);
    }
    const fs::path copy = fs::path(runtimeDir_) / fs::path(path).filename();
    if (!fs::exists(copy)) {
        fs::copy_file(path, copy);
        // Under root the copy belongs to root, so the session's user needs the read and execute
        // bits for others.
        fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    return copy.string();
}

// Returns once the names are filled in, so both must be empty before a launch. Lock files share
// the "wayland-" prefix, but is_socket leaves them out.
bool CompositorSession::waitForSockets(bool wantSwaySocket, std::string* why) {
    const auto deadline = std::chrono::steady_clock::now() + test::patience;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const fs::directory_entry& entry : fs::directory_iterator(runtimeDir_)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_socket() && name.rfind("wayland-", 0) == 0) {
                // Only the name is kept, as clients resolve WAYLAND_DISPLAY against
                // XDG_RUNTIME_DIR; SWAYSOCK needs the full path.
                waylandDisplay_ = name;
            }
            if (entry.is_socket() && name.rfind("sway-ipc.", 0) == 0) {
                swaySocket_ = entry.path().string();
            }
        }
        if (!waylandDisplay_.empty() && (!wantSwaySocket || !swaySocket_.empty())) {
            return true;
        }
        // Serves as the pause between scans and also notices a compositor that exits early, so its
        // stderr is reported without waiting out the deadline.
        if (compositor_->waitExit(std::chrono::milliseconds{20})) {
            *why = "the compositor ended at start: " + compositor_->stderrSoFar();
            return false;
        }
    }
    *why = "the compositor did not open its sockets in time";
    return false;
}

bool swayInstalled() {
    return onPath("sway") && onPath("swaymsg");
}

std::unique_ptr<CompositorSession>
CompositorSession::startSway(const std::vector<OutputLayout>& outputs, std::string* why) {
    if (!swayInstalled()) {
        *why = "sway is not installed (scripts/install-deps.sh installs it)";
        return nullptr;
    }
    // The constructor is private, so make_unique cannot be used here.
    std::unique_ptr<CompositorSession> session(new CompositorSession);
    if (!session->prepareUser(why)) {
        return nullptr;
    }
    session->swayOutputs_ = outputs;
    if (!session->launchSway(why)) {
        return nullptr;
    }
    return session;
}

// Shared by the first start and restartSway, so it relies only on runtimeDir_ and swayOutputs_.
// The output list must not be empty: its first entry gets the focus.
bool CompositorSession::launchSway(std::string* why) {
    const std::string config = runtimeDir_ + "/sway.conf";
    {
        std::ofstream file(config);
        // No borders and gaps: a tiled window covers its output exactly.
        file << "default_border none\ndefault_floating_border none\ngaps inner 0\n"
                "focus_follows_mouse no\n";
        for (const OutputLayout& output : swayOutputs_) {
            file << "output " << output.name << " resolution " << output.width << "x"
                 << output.height << " position " << output.x << " " << output.y << " scale "
                 << output.scale << "\n";
        }
    }
    test::ProcessOptions options;
    options.argv = asUser({findProgram("sway"), "-c", config});
    options.environment = {{"XDG_RUNTIME_DIR", runtimeDir_},  {"HOME", runtimeDir_},
                           {"WLR_BACKENDS", "headless"},      {"WLR_LIBINPUT_NO_DEVICES", "1"},
                           {"WLR_RENDERER", "pixman"},        {"WLR_HEADLESS_OUTPUTS", "1"},
                           {"WAYLAND_DISPLAY", std::nullopt}, {"DISPLAY", std::nullopt},
                           {"SWAYSOCK", std::nullopt}};
    options.stdinMode = test::StreamMode::discard;
    options.stdoutMode = test::StreamMode::discard;
    compositor_ = std::make_unique<test::Process>(options);
    if (!waitForSockets(true, why)) {
        return false;
    }
    // Headless sway starts with one output; the config places each as it appears.
    for (std::size_t i = 1; i < swayOutputs_.size(); ++i) {
        // Counting starts at 1 because the first output already exists; for two outputs this runs
        // once.
        if (!swaymsg({"create_output"})) {
            *why = "swaymsg create_output failed";
            return false;
        }
    }
    // Outputs are placed by the time swaymsg answers; focus the first, where windows then open.
    swaymsg({"focus", "output", swayOutputs_.front().name});
    return true;
}

// Gives -1 before a compositor exists. Check for it before calling kill, where -1 addresses every
// process the caller may signal.
pid_t CompositorSession::compositorPid() const {
    return compositor_ ? compositor_->pid() : -1;
}

// Does not end the old compositor itself; it waits for one the test has already killed.
bool CompositorSession::restartSway(std::string* why) {
    if (compositor_ && !compositor_->waitExit(test::patience)) {
        *why = "the compositor did not end";
        return false;
    }
    // A killed compositor leaves its sockets and lock files behind; the new one takes the same
    // display name once they are gone.
    const std::string display = waylandDisplay_;
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(runtimeDir_)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("wayland-", 0) == 0 || name.rfind("sway-ipc.", 0) == 0) {
            fs::remove(entry.path(), ignored);
        }
    }
    // With the old names left in place, waitForSockets would return on its first scan, before the
    // new sockets exist.
    waylandDisplay_.clear();
    swaySocket_.clear();
    if (!launchSway(why)) {
        return false;
    }
    // Programs already running and tests holding the earlier environment know only the old display
    // name.
    if (waylandDisplay_ != display) {
        *why = "the restarted compositor serves " + waylandDisplay_ + ", not " + display;
        return false;
    }
    return true;
}

std::unique_ptr<CompositorSession> CompositorSession::startWeston(std::string* why) {
    if (!onPath("weston")) {
        *why = "weston is not installed (scripts/install-deps.sh installs it)";
        return nullptr;
    }
    std::unique_ptr<CompositorSession> session(new CompositorSession);
    if (!session->prepareUser(why)) {
        return nullptr;
    }
    test::ProcessOptions options;
    // The socket name must begin with "wayland-", the prefix waitForSockets looks for.
    options.argv = session->asUser({findProgram("weston"), "--backend=headless-backend.so",
                                    "--socket=wayland-zentu", "--idle-time=0", "--no-config"});
    options.environment = {{"XDG_RUNTIME_DIR", session->runtimeDir_},
                           {"HOME", session->runtimeDir_},
                           {"WAYLAND_DISPLAY", std::nullopt},
                           {"DISPLAY", std::nullopt}};
    options.stdinMode = test::StreamMode::discard;
    options.stdoutMode = test::StreamMode::discard;
    session->compositor_ = std::make_unique<test::Process>(options);
    if (!session->waitForSockets(false, why)) {
        return nullptr;
    }
    return session;
}

CompositorSession::~CompositorSession() {
    // Stopped before its directory is deleted, so it cannot go on using or creating files there.
    if (compositor_) {
        compositor_->stop();
    }
    std::error_code ignored;
    if (!runtimeDir_.empty()) {
        fs::remove_all(runtimeDir_, ignored);
    }
}

// Any argv in `base` is replaced. Its environment is kept except for the names environment() sets,
// so a test can add WAYLAND_DEBUG but cannot redirect the display.
std::unique_ptr<test::Process> CompositorSession::start(const std::string& program,
                                                        std::vector<std::string> args,
                                                        test::ProcessOptions base) const {
    std::vector<std::string> argv = {installed(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    base.argv = asUser(std::move(argv));
    for (auto& [name, value] : environment()) {
        base.environment[name] = value;
    }
    return std::make_unique<test::Process>(std::move(base));
}

std::map<std::string, std::optional<std::string>> CompositorSession::environment() const {
    return {{"XDG_RUNTIME_DIR", runtimeDir_},
            {"WAYLAND_DISPLAY", waylandDisplay_},
            {"HOME", runtimeDir_},
            {"DISPLAY", std::nullopt},
            {"SWAYSOCK", swaySocket_.empty() ? std::nullopt : std::optional(swaySocket_)}};
}

// Stdin is closed so a program reading it sees the end, and stdout is drained before the wait, as
// a child blocked on a full pipe would never exit.
std::optional<std::string> CompositorSession::run(const std::string& program,
                                                  std::vector<std::string> args) const {
    const std::unique_ptr<test::Process> process = start(program, std::move(args));
    process->closeStdin();
    std::string out = process->readStdoutToEnd();
    const std::optional<test::ExitStatus> status = process->waitExit();
    if (!status || *status != test::exitCode(0)) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> CompositorSession::swaymsg(std::vector<std::string> args) const {
    return run("swaymsg", std::move(args));
}

// The result can be handed to start(), which calls installed again: the copy already exists there,
// so the same path comes back.
std::string CompositorSession::captureBinary() const {
    return installed(ZENTU_CAPTURE_BINARY);
}

std::string CompositorSession::clientBinary() const {
    return installed(ZENTU_WLTESTWIN_BINARY);
}

std::string CompositorSession::keyboardBinary() const {
    return installed(ZENTU_WLKEYBOARD_BINARY);
}

} // namespace zentu::wayland_e2e
