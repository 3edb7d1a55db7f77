#pragma once

// Ownership of an object this client created on the X server (a pixmap, a graphics context, a
// RENDER picture): freed with its own request when the owner goes, unless the connection has
// broken, when the server has freed it already.

#include <cstdint>
#include <utility>
#include <xcb/xcb.h>

namespace zentu::x11 {

template <auto freeRequest> class ServerResource {
  public:
    ServerResource() = default;
    // Takes over `id`, which the caller has just created on `connection`.
    ServerResource(xcb_connection_t* connection, std::uint32_t id)
        : connection_(connection), id_(id) {}
    ServerResource(ServerResource&& other) noexcept
        : connection_(other.connection_), id_(std::exchange(other.id_, 0)) {}
    ServerResource& operator=(ServerResource&& other) noexcept {
        if (this != &other) {
            release();
            connection_ = other.connection_;
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    ServerResource(const ServerResource&) = delete;
    ServerResource& operator=(const ServerResource&) = delete;
    ~ServerResource() { release(); }

    std::uint32_t get() const { return id_; }
    explicit operator bool() const { return id_ != 0; }

  private:
    void release() {
        if (id_ != 0 && !xcb_connection_has_error(connection_)) {
            freeRequest(connection_, id_);
        }
        id_ = 0;
    }

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t id_ = 0;
};

using OwnedPixmap = ServerResource<xcb_free_pixmap>;
using OwnedGc = ServerResource<xcb_free_gc>;

} // namespace zentu::x11
