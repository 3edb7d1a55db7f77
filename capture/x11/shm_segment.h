#pragma once

// A MIT-SHM segment: memory the X server writes a grabbed image into, so the pixels cross no
// socket.

#include "capture/result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace zentu::x11 {

// Owns one segment attached to the server; detaches and unmaps it on destruction.
class ShmSegment {
  public:
    // How the memory reaches the server.
    enum class Kind {
        // An anonymous memfd passed over the socket (MIT-SHM 1.2): only the server and this
        // process ever hold it, and it vanishes with them.
        memfd,
        // A System V segment, private to this user (mode 0600) and marked for removal as soon as
        // the server has attached it, so no segment outlives the two processes.
        systemV,
    };

    // A segment of at least `bytes` bytes attached to the server; one round trip.
    static Result<std::unique_ptr<ShmSegment>> create(xcb_connection_t* connection,
                                                      std::size_t bytes, Kind kind);

    ShmSegment(const ShmSegment&) = delete;
    ShmSegment& operator=(const ShmSegment&) = delete;
    ~ShmSegment();

    // The segment's id in requests such as ShmGetImage.
    xcb_shm_seg_t id() const { return id_; }
    // The memory as mapped in this process, size() bytes.
    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    Kind kind() const { return kind_; }

  private:
    // The two ways to share the memory with the server, each attached under `id`.
    static Result<std::unique_ptr<ShmSegment>> attachMemfd(xcb_connection_t* connection,
                                                           xcb_shm_seg_t id, std::size_t bytes);
    static Result<std::unique_ptr<ShmSegment>> attachSystemV(xcb_connection_t* connection,
                                                             xcb_shm_seg_t id, std::size_t bytes);
    void detachFromServer();

    ShmSegment(xcb_connection_t* connection, xcb_shm_seg_t id, std::uint8_t* data, std::size_t size,
               Kind kind)
        : connection_(connection), id_(id), data_(data), size_(size), kind_(kind) {}

    xcb_connection_t* connection_;
    xcb_shm_seg_t id_;
    std::uint8_t* data_;
    std::size_t size_;
    Kind kind_;
    bool attached_ = true;
};

} // namespace zentu::x11
