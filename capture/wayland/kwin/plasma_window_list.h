#pragma once

// KWin's windows through its plasma window management protocol: KWin announces every window by
// number and uuid; a handle asked for by uuid then receives the window's title, app id, state and
// frame geometry, closed by an initial_state event, and every later change.

#include "capture/result.h"
#include "capture/wayland/connection.h"
#include "capture/wayland/kwin/window_order.h"

#include <memory>
#include <string>
#include <vector>

struct org_kde_plasma_window_management;

namespace zentu::kwin {

// Follows KWin's windows from the moment it is created.
class PlasmaWindowList {
  public:
    // One window's handle and what it was told (plasma_window_list.cpp).
    struct Handle;

    // Binds the global and waits until every existing window is described; fails when KWin does
    // not offer the global to this program.
    static Result<std::unique_ptr<PlasmaWindowList>> create(const wayland::Connection& connection);
    ~PlasmaWindowList();
    PlasmaWindowList(const PlasmaWindowList&) = delete;
    PlasmaWindowList& operator=(const PlasmaWindowList&) = delete;

    // Takes in what KWin has announced since the last call (new windows are described before
    // this returns), then gives the open windows back to front.
    Result<std::vector<PlasmaWindow>> windows();

  private:
    explicit PlasmaWindowList(const wayland::Connection& connection);

    // Asks for a handle of each window announced and not yet followed.
    void followAnnounced();

    static void onWindowWithUuid(void* data, org_kde_plasma_window_management*, std::uint32_t id,
                                 const char* uuid);
    static void onStackingOrder(void* data, org_kde_plasma_window_management*, const char* uuids);

    const wayland::Connection& connection_;
    // The manager has no destructor request: its release drops the proxy alone.
    struct ManagerRelease {
        void operator()(org_kde_plasma_window_management* manager) const;
    };

    std::unique_ptr<org_kde_plasma_window_management, ManagerRelease> manager_;
    // Announced (number, uuid) pairs not followed yet.
    std::vector<std::pair<std::uint32_t, std::string>> announced_;
    std::vector<std::unique_ptr<Handle>> handles_;
    std::vector<std::string> stackingOrder_;
};

} // namespace zentu::kwin
