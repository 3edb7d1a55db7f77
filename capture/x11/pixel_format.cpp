#include "capture/x11/pixel_format.h"

#include "capture/x11/x11_error.h"

#include <string>

namespace zentu::x11 {

ServerPixelFormat readServerPixelFormat(const xcb_setup_t& setup) {
    ServerPixelFormat result;
    result.lsbFirst = setup.image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    for (auto screens = xcb_setup_roots_iterator(&setup); screens.rem; xcb_screen_next(&screens)) {
        const xcb_screen_t& screen = *screens.data;
        ScreenPixelFormat entry;
        entry.depth = screen.root_depth;
        for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem;
             xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                 xcb_visualtype_next(&visuals)) {
                if (visuals.data->visual_id == screen.root_visual) {
                    entry.visualClass = visuals.data->_class;
                    entry.redMask = visuals.data->red_mask;
                    entry.greenMask = visuals.data->green_mask;
                    entry.blueMask = visuals.data->blue_mask;
                }
            }
        }
        for (auto formats = xcb_setup_pixmap_formats_iterator(&setup); formats.rem;
             xcb_format_next(&formats)) {
            if (formats.data->depth == screen.root_depth) {
                entry.bitsPerPixel = formats.data->bits_per_pixel;
                entry.scanlinePad = formats.data->scanline_pad;
            }
        }
        result.screens.push_back(entry);
    }
    return result;
}

Status checkPixelFormat(const ServerPixelFormat& format) {
    if (!format.lsbFirst) {
        return x11Error("unsupported X pixel format: image byte order is MSB first");
    }
    for (std::size_t index = 0; index < format.screens.size(); ++index) {
        const ScreenPixelFormat& screen = format.screens[index];
        const std::string where = "unsupported X pixel format on screen " + std::to_string(index);
        if (screen.visualClass != XCB_VISUAL_CLASS_TRUE_COLOR) {
            return x11Error(where + ": root visual is not TrueColor");
        }
        if (screen.depth != 24 && screen.depth != 32) {
            return x11Error(where + ": depth " + std::to_string(screen.depth) +
                            " (24 or 32 needed)");
        }
        if (screen.bitsPerPixel != 32 || screen.scanlinePad != 32) {
            return x11Error(where + ": " + std::to_string(screen.bitsPerPixel) +
                            " bits per pixel (32 needed)");
        }
        if (screen.redMask != 0xFF0000 || screen.greenMask != 0x00FF00 ||
            screen.blueMask != 0x0000FF) {
            return x11Error(where + ": colour masks are not FF0000/00FF00/0000FF");
        }
    }
    return Done{};
}

} // namespace zentu::x11
