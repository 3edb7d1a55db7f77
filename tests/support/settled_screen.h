#pragma once

#include "tests/support/x_connection.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace zentu::test {

// Waits until a rectangle of the root shows more than one colour and then stays the same for
// `still`: a real application has started, drawn its content and stopped drawing. False when
// that does not happen within the timeout.
bool waitForStillContent(const std::string& display, RootRect rect, std::chrono::milliseconds still,
                         std::chrono::milliseconds timeout);

// A fresh private directory (for a browser profile), removed with everything in it when this
// object goes.
class TemporaryDirectory {
  public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

} // namespace zentu::test
