// The host's app id on the desktop portal's host registry, seen on the session bus itself: a
// monitor of every call to the portal shows Register with the id the host passed, before any
// other call of the same connection, and no Register at all when the host passed none.

#include "tests/gnome/binary_on_gnome.h"
#include "tests/gnome/bus_names.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zentu::test {
namespace {

// One method call the monitor saw: the sender, the member and the first string argument.
struct SeenCall {
    std::string sender;
    std::string member;
    std::string firstString;
};

// Every method call to the portal's well-known name, as dbus-monitor prints them.
std::vector<SeenCall> callsIn(const std::string& monitored) {
    std::vector<SeenCall> calls;
    std::istringstream lines(monitored);
    std::string line;
    bool wantString = false;
    const auto field = [](const std::string& text, const std::string& key) {
        const std::size_t at = text.find(key);
        if (at == std::string::npos) {
            return std::string();
        }
        const std::size_t start = at + key.size();
        return text.substr(start, text.find_first_of(" ;", start) - start);
    };
    while (std::getline(lines, line)) {
        if (line.starts_with("method call ")) {
            calls.push_back({field(line, "sender="), field(line, "member="), ""});
            wantString = true;
        } else if (wantString && line.starts_with("   string \"")) {
            calls.back().firstString = line.substr(11, line.size() - 12);
            wantString = false;
        } else if (!line.starts_with("   ")) {
            wantString = false;
        }
    }
    return calls;
}

class HostRegistryOnGnome : public BinaryOnGnome {
  protected:
    // Runs the binary under a monitor of the calls to the portal and gives what each sender
    // called first, in order; a run that needs no dialog (the input check) is enough.
    std::vector<SeenCall> portalCallsOf(std::vector<std::string> arguments, BinaryRun* run) {
        ProcessOptions options;
        options.argv = {"/usr/bin/dbus-monitor", "--session",
                        "type='method_call',destination='org.freedesktop.portal.Desktop'"};
        options.stdinMode = StreamMode::discard;
        Process monitor(options);
        // A monitor is told its own name is gone once it watches.
        EXPECT_TRUE(awaitLine(monitor, "signal", patience)) << "dbus-monitor did not start";
        EXPECT_TRUE(awaitLine(monitor, "   string", patience));
        EXPECT_TRUE(awaitLine(monitor, "signal", patience)) << "dbus-monitor did not watch";
        *run = this->run(std::move(arguments));
        // The bus delivers the calls to the monitor before their replies reach the caller.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        monitor.stop();
        return callsIn(monitor.readStdoutToEnd());
    }
};

TEST_F(HostRegistryOnGnome, RegisterCarriesTheGivenAppIdFirstAndNothingWithoutOne) {
    const bool offered = hostRegistryPortalVersion() >= 1;
    // The portal takes an app id whose application is installed: a .desktop file of that name.
    const std::filesystem::path applications =
        std::filesystem::path(*desktop_->environment().at("XDG_DATA_HOME")) / "applications";
    std::filesystem::create_directories(applications);
    std::ofstream(applications / "com.zentu.app.desktop")
        << "[Desktop Entry]\nType=Application\nName=Zentu host\nExec=/bin/true\n";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::optional<std::string> registered;
        // Whether the portal accepts it: only where it has the registry and knows the app.
        bool accepted;
    };
    const Case cases[] = {
        {"an installed app",
         {"--app-id", "com.zentu.app", "--check-accessibility"},
         "com.zentu.app",
         offered},
        {"an app the portal does not know",
         {"--app-id", "com.zentu.unknown", "--check-accessibility"},
         "com.zentu.unknown",
         false},
        {"no app id", {"--check-accessibility"}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BinaryRun run;
        const std::vector<SeenCall> calls = portalCallsOf(c.arguments, &run);
        EXPECT_EQ(run.status, exitCode(0)) << run.err;
        EXPECT_EQ(run.out, "not-trusted\n") << run.err;
        ASSERT_FALSE(calls.empty()) << "the binary asked the portal nothing";
        // Every call the binary made came on one connection: the first sender is the binary.
        const std::string binary = calls.front().sender;
        std::vector<SeenCall> registers;
        for (const SeenCall& call : calls) {
            if (call.member == "Register") {
                registers.push_back(call);
            }
        }
        if (!c.registered) {
            EXPECT_TRUE(registers.empty()) << registers.front().firstString;
            continue;
        }
        ASSERT_EQ(registers.size(), 1u);
        EXPECT_EQ(registers.front().sender, binary);
        EXPECT_EQ(registers.front().firstString, *c.registered);
        EXPECT_EQ(calls.front().member, "Register") << "another call came first";
        // A refusal costs the command nothing: it is said in a line of its own.
        const bool refused = run.err.find("zentu-capture: the desktop portal did not register "
                                          "the app id " +
                                          *c.registered + ": ") != std::string::npos;
        EXPECT_EQ(refused, !c.accepted) << run.err;
    }
}

} // namespace
} // namespace zentu::test
