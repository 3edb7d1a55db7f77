#include "capture/x11/render_formats.h"

#include "capture/x11/xcb_reply.h"

namespace zentu::x11 {

namespace {

// 8-bit channels at the places the BGRX pixel format checked at connect puts them.
bool isPlainDirect(const xcb_render_pictforminfo_t& info) {
    const xcb_render_directformat_t& direct = info.direct;
    const bool colours = direct.red_shift == 16 && direct.red_mask == 0xFF &&
                         direct.green_shift == 8 && direct.green_mask == 0xFF &&
                         direct.blue_shift == 0 && direct.blue_mask == 0xFF;
    const bool alpha = info.depth == 32 ? direct.alpha_shift == 24 && direct.alpha_mask == 0xFF
                                        : direct.alpha_mask == 0;
    return info.type == XCB_RENDER_PICT_TYPE_DIRECT && colours && alpha;
}

} // namespace

std::optional<RenderFormats> RenderFormats::query(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* render = xcb_get_extension_data(connection, &xcb_render_id);
    if (!render || !render->present) {
        return std::nullopt;
    }
    auto reply = replyOrNull(connection, xcb_render_query_pict_formats_reply,
                             xcb_render_query_pict_formats(connection));
    if (!reply) {
        return std::nullopt;
    }
    RenderFormats formats;
    for (auto info = xcb_render_query_pict_formats_formats_iterator(reply.get()); info.rem;
         xcb_render_pictforminfo_next(&info)) {
        if ((info.data->depth == 24 || info.data->depth == 32) && isPlainDirect(*info.data)) {
            formats.byDepth_.try_emplace(info.data->depth, info.data->id);
        }
    }
    for (auto screen = xcb_render_query_pict_formats_screens_iterator(reply.get()); screen.rem;
         xcb_render_pictscreen_next(&screen)) {
        for (auto depth = xcb_render_pictscreen_depths_iterator(screen.data); depth.rem;
             xcb_render_pictdepth_next(&depth)) {
            for (auto visual = xcb_render_pictdepth_visuals_iterator(depth.data); visual.rem;
                 xcb_render_pictvisual_next(&visual)) {
                formats.byVisual_.try_emplace(visual.data->visual, visual.data->format);
            }
        }
    }
    return formats;
}

std::optional<xcb_render_pictformat_t> RenderFormats::forVisual(xcb_visualid_t visual) const {
    const auto found = byVisual_.find(visual);
    return found == byVisual_.end() ? std::nullopt : std::optional(found->second);
}

std::optional<xcb_render_pictformat_t> RenderFormats::forDepth(std::uint8_t depth) const {
    const auto found = byDepth_.find(depth);
    return found == byDepth_.end() ? std::nullopt : std::optional(found->second);
}

} // namespace zentu::x11
