#pragma once

#include "tests/support/process.h"
#include "tests/support/settled_screen.h"

#include <memory>
#include <string>

namespace zentu::test {

// mousepad (a GTK 3 text editor with overlay scrollbars) showing a text file in a window of
// width x height layout pixels at the top-left corner, drawn at GDK_SCALE=scale, with its own
// settings (the window's size) in a fresh directory and no session bus; alive while this lives,
// ended by its pid.
class MousepadWindow {
  public:
    MousepadWindow(const std::string& display, const std::string& file, int width, int height,
                   int scale);
    MousepadWindow(const MousepadWindow&) = delete;
    MousepadWindow& operator=(const MousepadWindow&) = delete;

  private:
    TemporaryDirectory home_;
    std::unique_ptr<Process> process_;
};

// The rows of mousepad's window border below its text view, in layout pixels.
inline constexpr int mousepadBorderBelow = 3;

} // namespace zentu::test
