#pragma once

// The compositor's top-level windows through wlroots' foreign-toplevel protocol: application id,
// title, state and the outputs each window is on. It tells no position, size or stacking order.

#include "capture/result.h"
#include "capture/wayland/connection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct wl_output;
struct zwlr_foreign_toplevel_manager_v1;

namespace zentu::wayland {

// One window as the protocol last described it.
struct Toplevel {
    // Given when the window was announced, from 1 on; lasts as long as the window.
    std::uint32_t id = 0;
    std::string appId;
    std::string title;
    bool minimized = false;
    bool activated = false;
    std::vector<wl_output*> outputs;
};

// Follows the compositor's toplevels from the moment it is created: the compositor announces
// every existing window at once, then each change, each batch closed by a done event.
class ToplevelList {
  public:
    // One window's handle and its pending and current description (toplevels.cpp).
    struct Handle;
    // The windows announced and not yet gone, and the id the next one gets.
    struct Announced {
        std::vector<std::unique_ptr<Handle>> handles;
        std::uint32_t nextId = 1;
    };

    // Binds the manager and waits until the existing windows are described (two round trips).
    static Result<std::unique_ptr<ToplevelList>> create(const Connection& connection);
    ~ToplevelList();
    ToplevelList(const ToplevelList&) = delete;
    ToplevelList& operator=(const ToplevelList&) = delete;

    // The open windows, in the order they were announced, as of the last dispatched events.
    std::vector<Toplevel> windows();

  private:
    ToplevelList() = default;

    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    Announced announced_;
};

} // namespace zentu::wayland
