/*
 * Cuts a byte stream into lines: next() searches the buffer for a line feed and, finding none, has
 * fill() append another chunk, until takeLine() can remove a line from the front. scanned_ marks
 * the bytes already searched, so a long line arriving in pieces is not searched again from its
 * start.
 */
#include "protocol/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <utility>

namespace zentu {

std::optional<InputLine> LineReader::next() {
    for (;;) {
        const std::size_t newline = buffer_.find('\n', scanned_);
        if (newline != std::string::npos) {
            return takeLine(newline);
        }
        scanned_ = buffer_.size();
        if (discarded_ || buffer_.size() > maxLineBytes_) {
            // Over the limit: what came of this line is counted and dropped, never stored.
            discarded_ = discarded_.value_or(0) + buffer_.size();
            buffer_.clear();
            scanned_ = 0;
        }
        if (ended_) {
            // Reported once, since exchange() clears the count; the following call finds the
            // buffer empty and returns none.
            if (discarded_) {
                return InputLine{{}, std::exchange(discarded_, std::nullopt)};
            }
            if (buffer_.empty()) {
                return std::nullopt;
            }
            return takeLine(buffer_.size());
        }
        ended_ = !fill();
    }
}

InputLine LineReader::takeLine(std::size_t newline) {
    const std::size_t length = discarded_.value_or(0) + newline;
    InputLine line;
    // A line can pass the limit in the same chunk that brings its line feed, so the length is
    // tested here too.
    if (discarded_ || length > maxLineBytes_) {
        line.tooLongBytes = length;
        discarded_.reset();
    } else {
        std::size_t end = newline;
        if (end > 0 && buffer_[end - 1] == '\r') {
            --end;
        }
        line.text = buffer_.substr(0, end);
    }
    // A last line without a line feed has newline equal to the buffer size, hence the min.
    buffer_.erase(0, std::min(newline + 1, buffer_.size()));
    scanned_ = 0;
    return line;
}

bool LineReader::fill() {
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
}

} // namespace zentu
