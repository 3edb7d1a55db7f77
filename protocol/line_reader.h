#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace zentu {

// The longest command line the server takes, line feed not counted: far above any real command
// (the longest, streamstart, is under 200 bytes), small enough that a host sending endless bytes
// without a line feed cannot grow the server's memory.
inline constexpr std::size_t maxCommandLineBytes = std::size_t{64} * 1024;

// One line as the reader hands it over.
struct InputLine {
    std::string text;
    // Set for a line longer than the limit, to its length in bytes; its text is then empty, as
    // its bytes were discarded while they came in.
    std::optional<std::size_t> tooLongBytes;
};

// Reads lines from a descriptor without a stdio buffer. A line ends at a line feed, which is
// removed together with a carriage return right before it; bytes after the last line feed are a
// last line of their own. NUL bytes and invalid UTF-8 are kept as they come. A line longer than
// the limit (counted before the line feed, a carriage return included) is not stored: it is
// discarded up to its line feed and reported by its length alone.
class LineReader {
  public:
    explicit LineReader(int fd, std::size_t maxLineBytes = maxCommandLineBytes)
        : fd_(fd), maxLineBytes_(maxLineBytes) {}
    // The next line, or none at end of input (or on a read error other than EINTR).
    std::optional<InputLine> next();

  private:
    // The first line in the buffer (ending at `newline`), taken out of it.
    InputLine takeLine(std::size_t newline);
    // Reads more bytes into the buffer; false at end of input.
    bool fill();

    int fd_;
    std::size_t maxLineBytes_;
    std::string buffer_;
    std::size_t scanned_ = 0;
    // Bytes of an overlong line thrown away so far; the buffer then holds none of that line.
    std::optional<std::size_t> discarded_;
    bool ended_ = false;
};

} // namespace zentu
