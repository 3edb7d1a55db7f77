#pragma once

#include <optional>
#include <string>

namespace zentu {

// Reads lines from a descriptor without a stdio buffer. A line ends at a line feed, which is
// removed together with a carriage return right before it; bytes after the last line feed are a
// last line of their own. NUL bytes and invalid UTF-8 are kept as they come.
class LineReader {
  public:
    explicit LineReader(int fd) : fd_(fd) {}
    // The next line, or none at end of input (or on a read error other than EINTR).
    std::optional<std::string> next();

  private:
    int fd_;
    std::string buffer_;
    std::size_t scanned_ = 0;
    bool ended_ = false;
};

} // namespace zentu
