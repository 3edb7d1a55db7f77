#pragma once

// KWin's screenshot service on the session bus (org.kde.KWin.ScreenShot2): a whole output or an
// area of the layout, pixel-exact and without a dialog for a program KWin has authorised. The
// picture comes raw through a pipe this program hands over with the call; the reply tells its
// size and format.

#include "capture/common/rect.h"
#include "capture/image.h"
#include "capture/result.h"
#include "capture/wayland/dbus/bus_owners.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zentu::kwin {

// The D-Bus error KWin answers a program with that it has not authorised.
inline constexpr const char* notAuthorisedError = "org.kde.KWin.ScreenShot2.Error.NoAuthorized";

// One session bus connection to KWin's screenshot service, used from one thread at a time.
class ScreenshotService {
  public:
    // Connects to the session bus; KWin itself is first asked by a capture.
    static Result<std::unique_ptr<ScreenshotService>> connect();

    // The output named `outputName` ("Virtual-0", "DP-1") in its own pixels, without the pointer.
    Result<ImageRef> captureScreen(const std::string& outputName);
    // The area of the layout (logical pixels, within 32 bits) in the outputs' own pixels, without
    // the pointer.
    Result<ImageRef> captureArea(const Rect& area);
    // The window KWin knows by `uuid` (its plasma window uuid), its own pixels whatever covers
    // it, with its decoration when `withFrame`, without its shadow or the pointer.
    Result<ImageRef> captureWindow(const std::string& uuid, bool withFrame);

  private:
    explicit ScreenshotService(dbus::BusPtr bus) : bus_(std::move(bus)) {}
    // Calls `method` with the arguments `leading` writes, then the options (with the window
    // options when `windowDecoration` is set) and the pipe, and reads the picture.
    Result<ImageRef> capture(const char* method, const std::function<int(sd_bus_message*)>& leading,
                             std::optional<bool> windowDecoration = std::nullopt);
    // The steps of a capture: the call with its arguments, options and the pipe's write end;
    // the call made, with the reason KWin refused it.
    Result<dbus::MessagePtr> buildCall(const char* method,
                                       const std::function<int(sd_bus_message*)>& leading,
                                       std::optional<bool> windowDecoration, int pictureFd) const;
    Result<dbus::MessagePtr> callKWin(const std::string& what, sd_bus_message* call) const;

    dbus::BusPtr bus_;
};

} // namespace zentu::kwin
