#pragma once

// Where the portal is told to put the pointer for a point of a monitor. The portal takes an
// absolute point in the stream's coordinates and refuses one outside the size it advertised for
// the stream at Start. How the compositor reads that point differs: KWin's takes it in the
// monitor's layout pixels; mutter's takes it in the stream's own pixels and divides by the
// stream's pixels per layout pixel, while it advertises the layout size. At scale 2 in mutter's
// logical mode the points mutter needs for the right and lower halves of the monitor lie beyond
// what the portal accepts, so those are reached by an absolute motion to the farthest accepted
// point and a relative motion, which mutter takes in layout pixels, for the rest.

#include <optional>

namespace zentu::portal {

// How a desktop's RemoteDesktop reads an absolute pointer point of a monitor stream.
enum class StreamPointSpace {
    // In the monitor's layout pixels (KWin).
    layout,
    // In the stream's own pixels, scaled down by the stream's pixels per layout pixel (mutter).
    streamPixels,
};

// What the session tells of one monitor stream, each size as width and height.
struct StreamExtent {
    // The size the portal advertised for the stream at Start; none when it sent none.
    std::optional<double> advertisedWidth, advertisedHeight;
    // The size of the stream's buffers; none when no buffer has been negotiated.
    std::optional<double> pixelWidth, pixelHeight;
};

// A size in a monitor's own pixels; 0 where unknown.
struct PixelSize {
    double width = 0, height = 0;
};

// An absolute motion to (x, y) in the stream's coordinates, then a relative motion of (dx, dy)
// layout pixels, none where both are 0.
struct PointerPath {
    double x = 0, y = 0;
    double dx = 0, dy = 0;
};

// The path to (x, y) of the monitor, in its layout pixels, for a desktop reading points in
// `space`. The stream's pixels per layout pixel come from the buffer size over the advertised
// size (1 where either is unknown).
PointerPath pointerPathTo(double x, double y, const StreamExtent& extent, StreamPointSpace space);

} // namespace zentu::portal
