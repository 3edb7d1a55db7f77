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

// Feeds bytes through a pipe, closes it, and collects every line the reader gives.
std::vector<std::string> readAllLines(const std::string& input) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    std::string remaining = input;
    // Written from a thread-free loop: the inputs here fit a pipe buffer.
    EXPECT_EQ(::write(fds[1], remaining.data(), remaining.size()),
              static_cast<ssize_t>(remaining.size()));
    ::close(fds[1]);
    LineReader reader(fds[0]);
    std::vector<std::string> lines;
    while (auto line = reader.next()) {
        lines.push_back(*line);
    }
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
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string input = longLine + "\nscroll\n";
    std::thread writer([&] {
        std::size_t done = 0;
        while (done < input.size()) {
            const ssize_t n = ::write(fds[1], input.data() + done, input.size() - done);
            ASSERT_GT(n, 0);
            done += static_cast<std::size_t>(n);
        }
        ::close(fds[1]);
    });
    LineReader reader(fds[0]);
    std::vector<std::string> lines;
    while (auto line = reader.next()) {
        lines.push_back(*line);
    }
    writer.join();
    ::close(fds[0]);
    EXPECT_EQ(lines, expected);
}

} // namespace
} // namespace zentu
