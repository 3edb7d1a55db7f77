#include "protocol/line_reader.h"
#include "protocol/line_splitter.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zentu {
namespace {

using Tokens = std::vector<std::string>;

TEST(LineSplitting, SplitsAtSpacesOnly) {
    const struct {
        std::string line;
        Tokens tokens;
    } cases[] = {
        {"scroll 1 2 3", {"scroll", "1", "2", "3"}},
        {"   scroll   1  2 3   ", {"scroll", "1", "2", "3"}},
        {"", {}},
        {"     ", {}},
        {"scroll\t1", {"scroll\t1"}},
        {"\tscroll", {"\tscroll"}},
        {std::string("a\0b c", 5), {std::string("a\0b", 3), "c"}},
        {"\xff\xfe x", {"\xff\xfe", "x"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitCommandLine(c.line), c.tokens);
    }
}

// A line as the tests write it down: its text, or "<too long: N>" for a line the reader discarded.
std::string describe(const InputLine& line) {
    if (line.tooLongBytes) {
        return "<too long: " + std::to_string(*line.tooLongBytes) + ">";
    }
    return line.text;
}

// Feeds bytes through a pipe from a thread of its own, closes it, and collects every line the
// reader gives, described.
std::vector<std::string> readAllLines(const std::string& input,
                                      std::size_t maxLineBytes = maxCommandLineBytes) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    std::thread writer([&] {
        std::size_t done = 0;
        while (done < input.size()) {
            const ssize_t n = ::write(fds[1], input.data() + done, input.size() - done);
            ASSERT_GT(n, 0);
            done += static_cast<std::size_t>(n);
        }
        ::close(fds[1]);
    });
    LineReader reader(fds[0], maxLineBytes);
    std::vector<std::string> lines;
    while (auto line = reader.next()) {
        lines.push_back(describe(*line));
    }
    writer.join();
    ::close(fds[0]);
    return lines;
}

TEST(LineReading, EndsLinesAtLineFeedsAndKeepsALastLineWithoutOne) {
    const struct {
        std::string input;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\nb\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\n", {"a\rb"}},
        {"a\r\r\n", {"a\r"}},
        // A line feed cut off at the end of the input: the carriage return before it goes too.
        {"a\nb\r", {"a", "b"}},
        {"\n\n", {"", ""}},
        {"", {}},
        {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readAllLines(c.input), c.lines);
    }
}

TEST(LineReading, ReadsALineLongerThanOneRead) {
    const std::string longLine(1 << 20, 'x');
    const std::vector<std::string> expected{longLine, "scroll"};
    EXPECT_EQ(readAllLines(longLine + "\nscroll\n", 2 << 20), expected);
}

TEST(LineReading, DiscardsALineBeyondTheLimitAndKeepsTheNext) {
    // clang-format off
    const struct {
        const char* name;
        std::string input;
        std::vector<std::string> lines;
    } cases[] = {
        {"at the limit", "12345678\nok\n", {"12345678", "ok"}},
        {"one byte over", "123456789\nok\n", {"<too long: 9>", "ok"}},
        {"carriage return counts", "12345678\r\nok\n", {"<too long: 9>", "ok"}},
        {"over at the end of input", "ok\n123456789", {"ok", "<too long: 9>"}},
        {"two in a row", "123456789\n1234567890\n", {"<too long: 9>", "<too long: 10>"}},
        {"empty line after", "123456789\n\nok", {"<too long: 9>", "", "ok"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readAllLines(c.input, 8), c.lines);
    }
}

TEST(LineReading, CountsAnOverlongLineAcrossManyReadsWithoutStoringIt) {
    // Over ten times the limit and several reads long: the reader must count every byte.
    const std::size_t length = 10 * maxCommandLineBytes + 12345;
    const std::vector<std::string> expected{"<too long: " + std::to_string(length) + ">", "scroll"};
    EXPECT_EQ(readAllLines(std::string(length, 'x') + "\nscroll\n"), expected);
    const std::string atLimit(maxCommandLineBytes, 'y');
    EXPECT_EQ(readAllLines(atLimit + "\n"), std::vector<std::string>{atLimit});
}

} // namespace
} // namespace zentu
