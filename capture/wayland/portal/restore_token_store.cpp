/*
 * Keeps each restore token as one line in a small file inside a directory private to the user.
 * Saving checks the token, prepares the directory, writes a temporary file beside the target and
 * renames it into place; loading reads the file back and applies the same check. A file that fails
 * this check is deleted on the spot, so a load can change the disk. No state is held in memory
 * besides the directory's path.
 */
#include "capture/wayland/portal/restore_token_store.h"

#include "capture/common/file_descriptor.h"
#include "capture/wayland/portal/portal_error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentu::portal {

namespace {

constexpr std::size_t maxTokenBytes = 256;

Error fileError(const std::string& what, const std::filesystem::path& path) {
    // Copied before anything else, since building the text may itself change errno.
    const int code = errno;
    return portalError(what + " " + path.string() + ": " + std::strerror(code), ErrorKind::failed,
                       code);
}

// Makes the directory and any missing parents private to this user (0700), and refuses one that
// is not a directory of this user's (a symlink planted in its place, for one).
Status makePrivateDirectory(const std::filesystem::path& directory) {
    // Walks the path from its root, for example /home, /home/u, /home/u/.local, and creates what
    // is absent. An existing part is accepted as it is; only the last one is checked further down.
    std::filesystem::path partial;
    for (const auto& part : directory) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return fileError("cannot create", partial);
        }
    }
    struct stat status {};
    // lstat looks at a symlink itself and not at its target, so a link fails the directory test
    // below.
    if (::lstat(directory.c_str(), &status) != 0) {
        return fileError("cannot inspect", directory);
    }
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) {
        return portalError(directory.string() + " is not a directory of this user's");
    }
    // Any group or other bit triggers the change: 0755 & 0077 leaves 0055, so the mode is set to
    // 0700.
    if ((status.st_mode & 0077) != 0 && ::chmod(directory.c_str(), 0700) != 0) {
        return fileError("cannot make private", directory);
    }
    return Done{};
}

} // namespace

std::optional<std::filesystem::path> tokenDirectory(const char* xdgStateHome, const char* home) {
    if (xdgStateHome != nullptr && xdgStateHome[0] == '/') {
        return std::filesystem::path(xdgStateHome) / "zentu-capture";
    }
    if (home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / ".local" / "state" / "zentu-capture";
    }
    return std::nullopt;
}

bool isPlausibleToken(std::string_view text) {
    if (text.empty() || text.size() > maxTokenBytes) {
        return false;
    }
    for (const char c : text) {
        // Bytes above 127 fail whether char is signed or not: as negative values they lie below
        // the space, as positive ones above the tilde.
        if (c <= ' ' || c > '~') {
            return false;
        }
    }
    return true;
}

std::optional<std::string> RestoreTokenStore::load(std::string_view name) const {
    const std::filesystem::path file = directory_ / name;
    // O_NOFOLLOW makes the open fail when the file itself is a symlink, which then counts as no
    // token.
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) {
        return std::nullopt;
    }
    // One byte more than a token may have, so an overlong file shows as such.
    char buffer[maxTokenBytes + 2];
    // The 258 bytes hold a token of 256, its newline and one byte to spare. A longer file fills
    // the buffer and still has at least 257 bytes after the newline is cut, which the length check
    // rejects.
    std::size_t filled = 0;
    while (filled < sizeof buffer) {
        const ssize_t n = ::read(fd.get(), buffer + filled, sizeof buffer - filled);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        filled += static_cast<std::size_t>(n);
    }
    std::string_view text(buffer, filled);
    // Only one newline goes, the one that saving adds; a second one would fail the check.
    if (text.ends_with('\n')) {
        text.remove_suffix(1);
    }
    if (!isPlausibleToken(text)) {
        drop(name);
        return std::nullopt;
    }
    return std::string(text);
}

Status RestoreTokenStore::save(std::string_view name, std::string_view token) const {
    // Checked before the disk is touched, so an unusable token leaves the saved one in place.
    if (!isPlausibleToken(token)) {
        return portalError("the portal handed out an unusable restore token");
    }
    Status directory = makePrivateDirectory(directory_);
    if (!directory) {
        return directory;
    }
    const std::filesystem::path file = directory_ / name;
    // The temporary file lies in the same directory because rename cannot cross file systems. A
    // leftover from an interrupted save is removed first, as O_EXCL would otherwise refuse to
    // create it.
    const std::filesystem::path temporary = directory_ / (std::string(name) + ".new");
    ::unlink(temporary.c_str());
    {
        const FileDescriptor fd(
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (fd.get() < 0) {
            return fileError("cannot create", temporary);
        }
        const std::string line = std::string(token) + "\n";
        // The data is flushed before the rename, so the final name is not given to content that
        // has yet to reach the disk.
        if (::write(fd.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
            ::fsync(fd.get()) != 0) {
            // The error is built before the unlink, which could overwrite errno.
            Error error = fileError("cannot write", temporary);
            ::unlink(temporary.c_str());
            return error;
        }
    }
    // The rename swaps the file in one step: a reader finds either the old token or the new one.
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        Error error = fileError("cannot replace", file);
        ::unlink(temporary.c_str());
        return error;
    }
    return Done{};
}

void RestoreTokenStore::drop(std::string_view name) const {
    ::unlink((directory_ / name).c_str());
}

} // namespace zentu::portal
