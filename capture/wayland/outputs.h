#pragma once

// The compositor's outputs (monitors) as displays: wl_output for the connector name and mode,
// xdg-output for the position and size in the layout (logical pixels, after scaling).

#include "capture/platform.h"
#include "capture/wayland/connection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct wl_output;
struct zxdg_output_manager_v1;

namespace zentu::wayland {

// What one output told about itself.
struct OutputInfo {
    std::string name; // connector, e.g. "HEADLESS-1"
    std::string description;
    std::string make;
    std::string model;
    std::int32_t x = 0, y = 0, width = 0, height = 0; // logical, in the layout
    std::int32_t modeWidth = 0, modeHeight = 0;       // buffer pixels
    std::int32_t scale = 1;
    std::int32_t transform = 0; // wl_output_transform: 90 and 270 turn the mode on its side
};

// Keeps one bound wl_output (and its xdg-output) per output global. Outputs that appear or go
// while the program runs are taken in or dropped by the next refresh().
class Outputs {
  public:
    // One bound output with what it said; its layout is private to outputs.cpp.
    struct Bound;

    explicit Outputs(const Connection& connection);
    ~Outputs();
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;

    // Follows the compositor's current outputs; two round trips at most.
    Status refresh();
    // The outputs as displays at the last refresh, in the order the compositor announced them,
    // ids unique, the primary marked.
    const std::vector<Display>& displays() const { return displays_; }
    // The display that holds the layout point at the last refresh; null when none does (or a
    // coordinate is NaN).
    const Display* displayAt(double x, double y) const;
    // The bound output of a display listed by displays(); null when it has gone.
    wl_output* outputOf(const Display& display) const;
    // The info of the output of a display; null when it has gone.
    const OutputInfo* infoOf(const Display& display) const;
    // The output a foreign-toplevel event named; null when not one of ours.
    const OutputInfo* infoOf(const wl_output* output) const;

  private:
    const Bound* boundOf(const Display& display) const;
    // Drops the outputs whose globals went; binds each output global not bound yet, true when
    // there was one.
    void dropGoneOutputs();
    bool bindNewOutputs();

    const Connection& connection_;
    struct ManagerRelease {
        void operator()(zxdg_output_manager_v1* manager) const;
    };
    std::unique_ptr<zxdg_output_manager_v1, ManagerRelease> manager_;
    std::vector<std::unique_ptr<Bound>> bound_;
    // The displays of the last refresh, one per entry of bound_, in the same order.
    std::vector<Display> displays_;
};

} // namespace zentu::wayland
