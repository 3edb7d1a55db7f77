#pragma once

#include "capture/platform.h"
#include "scrolling/scroll_points.h"

#include <optional>

namespace zentu {

// Holds the pointer at a place of the capture's choosing while it lives (on platforms that can
// move it on their own), then puts it back where the user left it, where the platform tells.
class ParkedPointer {
  public:
    ParkedPointer(InputInjector& input, const RootPoint& at);
    ~ParkedPointer();
    ParkedPointer(const ParkedPointer&) = delete;
    ParkedPointer& operator=(const ParkedPointer&) = delete;

    // Moves the pointer elsewhere for the rest of the capture; false where it cannot be moved.
    bool moveTo(const RootPoint& at);

  private:
    InputInjector& input_;
    std::optional<PointerPosition> before_;
    bool moved_ = false;
};

} // namespace zentu
