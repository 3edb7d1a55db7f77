#pragma once

// The RENDER picture formats of a server: which format draws a window of a given visual, and the
// plain formats for pixmaps, which have a depth but no visual.

#include <cstdint>
#include <map>
#include <optional>
#include <xcb/render.h>
#include <xcb/xcb.h>

namespace zentu::x11 {

class RenderFormats {
  public:
    // Asks the server (one round trip); none when it has no RENDER or does not answer.
    static std::optional<RenderFormats> query(xcb_connection_t* connection);

    // The format of windows of `visual`; none for a visual RENDER does not describe.
    std::optional<xcb_render_pictformat_t> forVisual(xcb_visualid_t visual) const;
    // A direct format of `depth`: 8-bit red, green and blue, with 8-bit alpha at depth 32 and
    // none at depth 24.
    std::optional<xcb_render_pictformat_t> forDepth(std::uint8_t depth) const;

  private:
    std::map<xcb_visualid_t, xcb_render_pictformat_t> byVisual_;
    std::map<std::uint8_t, xcb_render_pictformat_t> byDepth_;
};

} // namespace zentu::x11
