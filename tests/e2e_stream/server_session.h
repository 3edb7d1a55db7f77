#pragma once

#include "tests/e2e/capture_binary.h"
#include "tests/support/decoded_image.h"
#include "tests/support/reply_frames.h"

#include <gtest/gtest.h>
#include <string>

namespace zentu::e2e {

// A running `zentu-capture --server` on a test display, with helpers to send one command and
// take its reply.
class ServerSession {
  public:
    explicit ServerSession(const std::string& display)
        : process_(startCapture(display, {"--server"})) {}

    // Sends one command line and returns its reply payload (empty for an error reply); fails the
    // test when no whole reply comes.
    std::string command(const std::string& line) {
        EXPECT_TRUE(process_->writeStdin(line + "\n"));
        auto reply = test::readReplyFrame(*process_);
        EXPECT_TRUE(reply.has_value())
            << "no reply to '" << line << "'; stderr: " << process_->stderrSoFar();
        return reply.value_or("<none>");
    }
    // The PNG or JPEG of a "streamframe" reply, decoded.
    std::optional<test::DecodedImage> frame(bool jpeg = false) {
        const std::string payload = command(jpeg ? "streamframe jpeg" : "streamframe");
        return jpeg ? test::decodeJpeg(payload) : test::decodePng(payload);
    }
    const std::string& stderrSoFar() const { return process_->stderrSoFar(); }
    test::Process& process() { return *process_; }

  private:
    std::unique_ptr<test::Process> process_;
};

// The identifiers of the displays, in the order the binary lists them.
std::vector<std::uint32_t> displayIds(const std::string& display);

// Waits (bounded) until the server's standard error holds the text; false at the deadline.
bool waitForStderr(ServerSession& server, const std::string& text);

} // namespace zentu::e2e
