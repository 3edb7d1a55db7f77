/*
 * Runs the whole process entry point inside the test, with a fake platform in place of a display,
 * and checks exit status, output bytes and diagnostics. A helper puts the input in one in-memory
 * file, lets the process write to another and reads the result back as a string. The fake stays
 * with the test, which sets it up before a run and afterwards inspects the screenshots or scrolls
 * it noted. The terminal test calls the entry point directly, since it needs a different output
 * descriptor.
 */
#include "app/entry.h"
#include "capture/fake/fake_platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/mman.h>
#include <unistd.h>

namespace zentu {
namespace {

struct ProcessRun {
    int status;
    std::string out;
    // The text of the recording log handed to the process, not what reached the real standard
    // error.
    std::string err;
};

// The fake as the platform the process connects to, counting the connections.
PlatformConnector connectTo(fake::FakePlatform& platform, int* connections = nullptr) {
    // Holds the platform by reference and the counter by address, so both must outlive the
    // connector. Returning the same fake lets the test see what the run did to it.
    return [&platform, connections]() -> Platform& {
        if (connections != nullptr) {
            ++*connections;
        }
        return platform;
    };
}

ProcessRun runWith(fake::FakePlatform& platform, const std::vector<std::string>& args,
                   const std::string& input = "", int* connections = nullptr) {
    // An in-memory file is not a terminal, so a single shot may write its PNG here, and its size
    // can be asked for afterwards.
    const int out = ::memfd_create("out", 0);
    const int in = ::memfd_create("in", 0);
    EXPECT_EQ(::write(in, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::lseek(in, 0, SEEK_SET);
    RecordingDiagnostics log;
    const int status = runProcess(connectTo(platform, connections), args, in, out, log);
    // Seeking to the end gives the number of bytes written, which sizes the string exactly, zero
    // bytes included. The pread below starts at offset 0 whatever the file position is.
    std::string written(static_cast<std::size_t>(::lseek(out, 0, SEEK_END)), '\0');
    EXPECT_EQ(::pread(out, written.data(), written.size(), 0),
              static_cast<ssize_t>(written.size()));
    ::close(out);
    ::close(in);
    return ProcessRun{status, written, log.text()};
}

TEST(Process, AccessibilityCheckAnswersAndEndsTheScan) {
    fake::FakePlatform platform;
    for (const bool trusted : {true, false}) {
        platform.trusted = trusted;
        const ProcessRun run =
            runWith(platform, {"p", "--server", "--check-accessibility", "--windowlist"});
        // The answer is in the text alone: a negative one still exits with 0.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, trusted ? "trusted\n" : "not-trusted\n");
        EXPECT_EQ(run.err, "");
    }
}

// Help must win over --server without connecting, so it also works where no display can be
// reached.
TEST(Process, OptionsAreReadBeforeTheDisplayIsConnectedAndOnlyWhenNeeded) {
    fake::FakePlatform platform;
    const struct {
        std::vector<std::string> args;
        int connections;
    } cases[] = {
        {{"p", "--help", "--server"}, 0},
        {{"p", "--version"}, 0},
        {{"p", "--check-accessibility"}, 1},
        {{"p", "--displaylist"}, 1},
        {{"p", "--width", "30", "--height", "20"}, 1},
    };
    for (const auto& c : cases) {
        int connections = 0;
        const ProcessRun run = runWith(platform, c.args, "", &connections);
        EXPECT_EQ(run.status, 0) << c.args.at(1);
        EXPECT_EQ(connections, c.connections) << c.args.at(1);
    }
}

TEST(Process, WindowListWinsOverServer) {
    fake::FakePlatform platform;
    const ProcessRun run = runWith(platform, {"p", "--server", "--windowlist"}, "scroll\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "[]\n");
    // The waiting scroll command must stay unserved, which shows that the server never handled it.
    EXPECT_TRUE(platform.scrolls().empty());
}

TEST(Process, ServerAnswersUntilEndOfInput) {
    fake::FakePlatform platform;
    // The blank line gets no answer, and the last command counts although no newline ends it.
    const ProcessRun run = runWith(platform, {"p", "--server"}, "scroll\n\nstreamstop");
    EXPECT_EQ(run.status, 0);
    // Two equal answers of five bytes. The length 10 is given because the literal starts with a
    // zero byte, where a plain C string would end.
    EXPECT_EQ(run.out, std::string("\0\0\0\1\1\0\0\0\1\1", 10));
}

TEST(Process, SingleShotWritesOnlyThePngOrOneLine) {
    fake::FakePlatform platform;
    ProcessRun run =
        runWith(platform, {"p", "--display-id", "2", "--width", "30", "--height", "20"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, 8), "\x89PNG\r\n\x1A\n");
    // A PNG ends with the IEND chunk, so finding its type and checksum in the last eight bytes
    // shows that nothing was written after the image.
    EXPECT_EQ(run.out.substr(run.out.size() - 8), std::string("IEND\xAE\x42\x60\x82", 8));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(platform.screenshots().at(0).display.id, 2u);

    platform.content.displays.clear();
    // "-0" is read as id 0, as the message below shows. With the display list emptied there is no
    // first display to fall back on.
    run = runWith(platform, {"p", "--display-id", "-0"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "zentu-capture: no display found for id 0\n");
}

TEST(Process, SingleShotTakesTheMainDisplayUnlessAskedForAnother) {
    const struct {
        std::vector<std::string> args;
        std::uint32_t shown;
    } cases[] = {
        {{"p"}, 2},                      // the platform's main display, not the first listed
        {{"p", "--display-id", "1"}, 1}, // the one asked for
        {{"p", "--display-id", "9"}, 1}, // none has that id: the first
    };
    for (const auto& c : cases) {
        // A new fake for each case keeps the screenshot count at one.
        fake::FakePlatform platform;
        platform.mainDisplay = 2;
        const ProcessRun run = runWith(platform, c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(platform.screenshots().size(), 1u);
        EXPECT_EQ(platform.screenshots()[0].display.id, c.shown) << c.args.size();
    }
}

TEST(Process, SingleShotRefusesATerminal) {
    int master = -1;
    int slave = -1;
    // The slave end of a pseudo-terminal counts as a terminal, which the in-memory files of
    // runWith do not.
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    fake::FakePlatform platform;
    RecordingDiagnostics log;
    EXPECT_EQ(runProcess(connectTo(platform), {"p"}, 0, slave, log), 1);
    EXPECT_EQ(
        log.text(),
        "zentu-capture: refusing to write PNG to a terminal; redirect standard output to a file\n");
    // The refusal must come before the capture, not after a screenshot was taken for nothing.
    EXPECT_TRUE(platform.screenshots().empty());
    ::close(slave);
    ::close(master);
}

TEST(Process, DisplayListPrintsTheDisplays) {
    fake::FakePlatform platform;
    ProcessRun run = runWith(platform, {"p", "--displaylist"});
    EXPECT_EQ(run.status, 0);
    // Compares just the 17 characters up to the opening quote of the name, so the test does not
    // depend on what the fake calls its display.
    EXPECT_EQ(run.out.substr(0, 17), "[{\"id\":1,\"name\":\"");
    platform.contentOutcome = fake::FakePlatform::ContentOutcome::error;
    run = runWith(platform, {"p", "--displaylist"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zentu-capture: the X server went away\n");
}

} // namespace
} // namespace zentu
