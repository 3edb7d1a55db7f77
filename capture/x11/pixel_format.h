#pragma once

// The one pixel layout this program copies without conversion: 32 bits per pixel, bytes B, G, R, X
// in memory. Checked once when the connection opens, so every grab can copy whole rows.

#include "capture/result.h"

#include <cstdint>
#include <vector>
#include <xcb/xcb.h>

namespace zentu::x11 {

// How one screen's root visual stores its pixels in a ZPixmap image.
struct ScreenPixelFormat {
    std::uint8_t depth = 0;
    std::uint8_t visualClass = 0;
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    std::uint8_t bitsPerPixel = 0;
    std::uint8_t scanlinePad = 0;
};

// The server's image byte order and every screen's root visual layout.
struct ServerPixelFormat {
    bool lsbFirst = false;
    std::vector<ScreenPixelFormat> screens;
};

// Reads the layout from the connection setup.
ServerPixelFormat readServerPixelFormat(const xcb_setup_t& setup);

// Done when every screen stores TrueColor depth 24 or 32 as 32-bit little-endian BGRX, else an
// error saying what differs.
Status checkPixelFormat(const ServerPixelFormat& format);

} // namespace zentu::x11
