/*
 * Checks the exact bytes ReplyWriter sends: a four-byte length, most significant byte first, then
 * the payload, while error texts go to the diagnostics instead. Small cases are read back from an
 * in-memory file; the last test uses a pipe, where a large frame cannot go out in one piece
 * without a reader.
 */
#include "protocol/reply_writer.h"
#include "tests/server/captured_output.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zentu {
namespace {

using Bytes = std::vector<std::uint8_t>;

using testing::CapturedOutput;

TEST(ReplyFraming, OkAndErrorRepliesHaveTheirFixedBytes) {
    CapturedOutput out;
    RecordingDiagnostics log;
    ReplyWriter replies(out.fd(), log);
    replies.writeOk();
    replies.writeError("streamstart: bad args");
    replies.writeError("");
    // The ok reply is length 1 and the byte 1; each of the two errors is a bare length of 0, with
    // or without a text.
    EXPECT_EQ(out.bytes(), (Bytes{0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(log.text(), "zentu-capture: streamstart: bad args\nzentu-capture: \n");
}

TEST(ReplyFraming, DataRepliesCarryTheBigEndianLengthOfAllPieces) {
    const struct {
        std::size_t payloadBytes;
        Bytes header;
    } cases[] = {
        {300, {0x00, 0x00, 0x01, 0x2C}},
        {16777216, {0x01, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        CapturedOutput out;
        RecordingDiagnostics log;
        ReplyWriter replies(out.fd(), log);
        const Bytes payload(c.payloadBytes, 0xAB);
        replies.writeFrame(payload);
        const Bytes written = out.bytes();
        ASSERT_EQ(written.size(), 4 + c.payloadBytes);
        EXPECT_EQ(Bytes(written.begin(), written.begin() + 4), c.header);
        EXPECT_EQ(log.text(), "");
    }
    // A reply in pieces is one frame whose length covers them all.
    CapturedOutput out;
    RecordingDiagnostics log;
    ReplyWriter replies(out.fd(), log);
    const Bytes record{1, 2, 3, 4, 5, 6, 7, 8};
    const Bytes image(300, 9);
    replies.writeFrame({record, image});
    const Bytes written = out.bytes();
    // 4 header bytes, 8 of record and 300 of image make 312; the length leaves out the header, so
    // it is 308, or 0x0134.
    ASSERT_EQ(written.size(), 312u);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 12),
              (Bytes{0, 0, 1, 0x34, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(ReplyFraming, DeliversEveryByteThroughAPipeThatTakesLittleAtATime) {
    // A pipe smaller than the payload forces partial writes while a reader drains it.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    RecordingDiagnostics log;
    ReplyWriter replies(fds[1], log);
    const Bytes payload(1 << 20, 0x5A);
    Bytes received;
    // The reader has to be running before writeFrame, which would otherwise block for good once
    // the pipe is full.
    std::thread reader([&] {
        std::uint8_t chunk[4096];
        ssize_t n;
        // The read returns 0 only after the write end is closed, so the close has to come before
        // the join.
        while ((n = ::read(fds[0], chunk, sizeof chunk)) > 0) {
            received.insert(received.end(), chunk, chunk + n);
        }
    });
    replies.writeFrame(payload);
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    ASSERT_EQ(received.size(), payload.size() + 4);
    EXPECT_EQ(Bytes(received.begin(), received.begin() + 4), (Bytes{0, 0x10, 0, 0}));
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), received.begin() + 4));
}

} // namespace
} // namespace zentu
