#pragma once

#include "capture/fake/fake_platform.h"
#include "protocol/reply_writer.h"
#include "server/server_context.h"
#include "tests/server/captured_output.h"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace zentu::testing {

using Bytes = std::vector<std::uint8_t>;

// The reply frames in a byte stream, each as its payload; a frame of length 0 is an error reply.
std::vector<Bytes> splitFrames(const Bytes& stream);

inline const Bytes okPayload{1};

// A server context over the fake platform, with replies and diagnostics kept in memory.
class ServerFixture : public ::testing::Test {
  protected:
    ServerFixture() : replies(output.fd(), log) {}

    // Replies written so far.
    std::vector<Bytes> replyFrames() const { return splitFrames(output.bytes()); }
    // Waits (bounded) until the start task has installed a stream.
    bool waitForInstalledStream(std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (slots.activeFrameStore()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Waits (bounded) until the diagnostics contain the text.
    bool waitForLog(const std::string& text,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (log.text().find(text) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    fake::FakePlatform platform;
    CapturedOutput output;
    RecordingDiagnostics log;
    ReplyWriter replies;
    StreamSlots slots;
    TaskRunner tasks;
    ScrollAnalysisState analysis;
    ServerContext context{
        platform, replies, log, slots, tasks, analysis, FrameEncoders::standard()};
};

} // namespace zentu::testing
