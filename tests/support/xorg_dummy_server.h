#pragma once

#include "tests/support/process.h"

#include <filesystem>
#include <memory>
#include <string>

namespace zentu::test {

// A private Xorg with the dummy video driver, for RandR monitors made of real outputs (Xvfb keeps
// one output whatever the monitors). It starts from the repository's own configuration
// (tests/support/xorg-dummy.conf) with -config, an empty -configdir and -logfile in a private
// directory, so it reads and writes nothing of the system's X setup. Started by root, Xorg would
// take a virtual terminal of the machine; so when the tests run as root it runs as the user
// "nobody". It reports its display number through -displayfd, so nothing sleeps. The destructor
// stops it by its pid and removes the directory.
class XorgDummyServer {
  public:
    // Throws std::runtime_error, with the end of Xorg's log, when it does not come up.
    XorgDummyServer();
    ~XorgDummyServer();
    XorgDummyServer(const XorgDummyServer&) = delete;
    XorgDummyServer& operator=(const XorgDummyServer&) = delete;

    // The display string for DISPLAY, ":N".
    const std::string& display() const { return display_; }

  private:
    // Xorg's command line, as the user it runs as.
    std::vector<std::string> commandLine() const;
    std::string logTail() const;

    std::filesystem::path directory_;
    std::unique_ptr<Process> server_;
    std::string display_;
};

} // namespace zentu::test
