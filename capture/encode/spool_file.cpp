/*
 * Keeps bytes in an anonymous memory file and moves them with pread and pwrite at explicit
 * offsets, so the descriptor's own file position plays no part. An append is an overwrite at
 * size_, which marks where the data ends; readAll and copyTo both read from 0 up to it.
 */
#include "capture/encode/spool_file.h"

#include "capture/fd_write.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace zentu {
namespace {

// Pieces read back at a time: big enough that the calls cost nothing, small next to any image.
constexpr std::size_t copyPieceBytes = std::size_t{1} << 20;

// Call it straight after the failing call, before anything else can change errno.
Error systemError(const char* what) {
    return Error::own(std::string(what) + ": " + std::strerror(errno));
}

// Reads `count` bytes at `offset`, across short reads and interrupted calls.
bool readAt(int fd, std::uint64_t offset, std::uint8_t* into, std::size_t count) {
    while (count > 0) {
        const ssize_t got = ::pread(fd, into, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the file ended before count bytes came; trying again would loop forever.
        if (got <= 0) {
            return false;
        }
        into += got;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace

Result<SpoolFile> SpoolFile::create() {
    const int fd = ::memfd_create("zentu-capture-spool", MFD_CLOEXEC);
    if (fd < 0) {
        return systemError("cannot create a spool file");
    }
    return SpoolFile(FileDescriptor(fd));
}

Status SpoolFile::append(const std::uint8_t* bytes, std::size_t count) {
    if (Status written = overwrite(size_, bytes, count); !written) {
        return written;
    }
    // Grows only after the whole write succeeded: a failed append leaves size_ as it was, and the
    // next one writes over the partial bytes.
    size_ += count;
    return Done{};
}

// Leaves size_ alone, so a patch has to stay below it: bytes beyond are not counted, and the next
// append overwrites them.
Status SpoolFile::overwrite(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t put = ::pwrite(fd_.get(), bytes, count, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return systemError("cannot write to the spool file");
        }
        bytes += put;
        offset += static_cast<std::uint64_t>(put);
        count -= static_cast<std::size_t>(put);
    }
    return Done{};
}

Result<std::vector<std::uint8_t>> SpoolFile::readAll() const {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size_));
    if (!readAt(fd_.get(), 0, bytes.data(), bytes.size())) {
        return systemError("cannot read the spool file back");
    }
    return bytes;
}

Status SpoolFile::copyTo(int fd) const {
    const auto piece = std::make_unique<std::uint8_t[]>(copyPieceBytes);
    for (std::uint64_t offset = 0; offset < size_;) {
        // The last piece is whatever remains: 2.5 MiB goes out as 1 MiB, 1 MiB and 0.5 MiB.
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(copyPieceBytes, size_ - offset));
        if (!readAt(fd_.get(), offset, piece.get(), count)) {
            return systemError("cannot read the spool file back");
        }
        if (!writeAll(fd, std::span<const std::uint8_t>(piece.get(), count))) {
            return systemError("cannot write");
        }
        offset += count;
    }
    return Done{};
}

} // namespace zentu
