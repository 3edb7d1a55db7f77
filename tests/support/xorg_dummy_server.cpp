#include "tests/support/xorg_dummy_server.h"

#include "tests/support/xvfb_server.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace zentu::test {

namespace fs = std::filesystem;

namespace {

// The user Xorg runs as when the tests run as root; none when they do not.
const passwd* unprivilegedUser() {
    return ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
}

// A fresh directory for the server's configuration and log, owned by the user it runs as.
fs::path privateDirectory() {
    char pattern[] = "/tmp/zentu-xorg.XXXXXX";
    if (!::mkdtemp(pattern)) {
        throw std::runtime_error("cannot create a directory for Xorg");
    }
    const fs::path directory = pattern;
    fs::create_directory(directory / "conf.d");
    fs::copy_file(ZENTU_XORG_DUMMY_CONFIG, directory / "xorg.conf");
    if (const passwd* user = unprivilegedUser()) {
        for (const fs::path& path : {directory, directory / "conf.d", directory / "xorg.conf"}) {
            if (::chown(path.c_str(), user->pw_uid, user->pw_gid) != 0) {
                throw std::runtime_error("cannot hand " + path.string() + " to nobody");
            }
        }
    }
    return directory;
}

} // namespace

XorgDummyServer::XorgDummyServer() : directory_(privateDirectory()) {
    ProcessOptions options;
    options.argv = commandLine();
    // Everything Xorg says goes to its log as well, which an error quotes.
    options.stderrMode = StreamMode::discard;
    StartedXServer started = startXServer(std::move(options));
    server_ = std::move(started.process);
    if (started.display.empty()) {
        throw std::runtime_error("Xorg with the dummy driver did not come up: " + logTail());
    }
    display_ = started.display;
}

XorgDummyServer::~XorgDummyServer() {
    if (server_) {
        server_->stop();
    }
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
}

std::vector<std::string> XorgDummyServer::commandLine() const {
    std::vector<std::string> argv;
    if (const passwd* user = unprivilegedUser()) {
        argv = {"/usr/bin/setpriv", "--reuid=" + std::to_string(user->pw_uid),
                "--regid=" + std::to_string(user->pw_gid), "--clear-groups"};
    }
    // The server itself, not /usr/bin/Xorg: that wrapper may hand over to a set-uid helper.
    argv.insert(argv.end(),
                {"/usr/lib/xorg/Xorg", "-displayfd", "3", "-config",
                 (directory_ / "xorg.conf").string(), "-configdir",
                 (directory_ / "conf.d").string(), "-logfile", (directory_ / "xorg.log").string(),
                 "-noreset", "-nolisten", "tcp", "-novtswitch", "-sharevts"});
    return argv;
}

std::string XorgDummyServer::logTail() const {
    std::ifstream log(directory_ / "xorg.log");
    std::ostringstream text;
    text << log.rdbuf();
    const std::string all = text.str();
    return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

} // namespace zentu::test
