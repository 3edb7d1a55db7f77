/*
 * Fetches sway's window tree over its Unix socket and finds one window in it by container id. Each
 * swayGetTree call opens its own connection, sends a header without payload, then reads the
 * reply's header and exactly as many bytes as that announces. swayWindowWithId passes the text to
 * parseSwayTree and searches the resulting windows. The socket helpers report failure as false and
 * leave the reason in errno, which ipcError puts into words.
 */
#include "capture/wayland/wlroots/sway_ipc.h"

#include "capture/common/file_descriptor.h"
#include "capture/wayland/wayland_error.h"
#include "capture/wayland/wlroots/sway_tree.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace zentu::wayland {

namespace {

constexpr std::string_view magic = "i3-ipc";
constexpr std::uint32_t getTreeType = 4;
// A tree larger than this is not an answer this program will read.
constexpr std::uint32_t maxReplyBytes = 64u << 20;
// sway answers at once; a stuck compositor must not hang the command.
constexpr int replyTimeoutMilliseconds = 2000;

// The system's reason is added only when errno is not 0, so a failure that no system call caused
// has to be reported with errno at 0, or a stale reason would be appended.
Error ipcError(const std::string& what) {
    return waylandError("sway IPC: " + what +
                        (errno ? std::string(": ") + std::strerror(errno) : ""));
}

bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // send may take fewer bytes than offered, so the loop continues behind them. MSG_NOSIGNAL
        // turns a closed peer into an EPIPE error; a SIGPIPE would by default end the process.
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool receiveAll(int fd, char* data, std::size_t size) {
    while (size > 0) {
        pollfd ready{fd, POLLIN, 0};
        // The limit holds for each wait, not for the whole reply: a large tree arriving in pieces
        // has 2000 ms for each piece. A poll that times out returns 0 without setting errno, hence
        // ETIMEDOUT.
        if (poll(&ready, 1, replyTimeoutMilliseconds) <= 0) {
            errno = errno ? errno : ETIMEDOUT;
            return false;
        }
        const ssize_t got = recv(fd, data, size, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace

Result<std::string> swayGetTree(const std::string& socketPath) {
    errno = 0;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zeroed, so a path at least one byte shorter than sun_path keeps its
    // terminating zero.
    if (socketPath.empty() || socketPath.size() >= sizeof(address.sun_path)) {
        return ipcError("unusable socket path \"" + socketPath + "\"");
    }
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    const FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.valid() ||
        connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        return ipcError("cannot connect to " + socketPath);
    }
    std::array<char, 14> header{};
    std::memcpy(header.data(), magic.data(), magic.size());
    const std::uint32_t payloadBytes = 0;
    std::memcpy(header.data() + 6, &payloadBytes, 4);
    std::memcpy(header.data() + 10, &getTreeType, 4);
    if (!sendAll(socket.get(), header.data(), header.size())) {
        return ipcError("cannot send get_tree");
    }
    if (!receiveAll(socket.get(), header.data(), header.size()) ||
        std::string_view(header.data(), magic.size()) != magic) {
        return ipcError("no answer to get_tree");
    }
    std::uint32_t replyBytes = 0;
    std::uint32_t replyType = 0;
    std::memcpy(&replyBytes, header.data() + 6, 4);
    std::memcpy(&replyType, header.data() + 10, 4);
    // The announced length is checked before a string of that size is allocated.
    if (replyType != getTreeType || replyBytes > maxReplyBytes) {
        errno = 0;
        return ipcError("unexpected answer to get_tree");
    }
    std::string reply(replyBytes, '\0');
    if (!receiveAll(socket.get(), reply.data(), reply.size())) {
        return ipcError("the answer to get_tree ended early");
    }
    return reply;
}

Result<SwayWindow> swayWindowWithId(const std::optional<std::string>& socketPath,
                                    const std::string& hostId) {
    const Error unknown = waylandError("no open window has the id \"" + hostId +
                                       "\"; --windowlist gives the ids of the windows it shows");
    if (!socketPath) {
        return unknown;
    }
    Result<std::string> tree = swayGetTree(*socketPath);
    Result<std::vector<SwayWindow>> windows =
        tree ? parseSwayTree(*tree) : Result<std::vector<SwayWindow>>(tree.error());
    if (!windows) {
        return windows.error();
    }
    for (const SwayWindow& window : *windows) {
        // Compared as text, so "012" does not find container 12; an id of 0 means the tree gave
        // none and must not match "0".
        if (window.conId > 0 && std::to_string(window.conId) == hostId) {
            return window;
        }
    }
    return unknown;
}

} // namespace zentu::wayland
