#pragma once

#include "capture/image.h"

#include <memory>

namespace zentu::testing {

// How a scrolling window shows its page: a frozen header, a footer whose text tells the position
// (as a pager's prompt does), and a classic scrollbar with arrow buttons at both ends.
struct WindowLayout {
    int width = 400;
    int height = 300;
    int headerRows = 0;
    int footerRows = 0;
    int scrollbarColumns = 0;
    // An overlay scrollbar, as GTK shows one under the pointer: one flat track over the whole
    // height and a thumb narrower than it, with track on both sides; no arrow buttons.
    bool overlayScrollbar = false;
    // A classic scrollbar as a browser draws it at this device scale (0: the box-button look):
    // arrow marks on the flat track, the thumb inset by three columns per unit of scale.
    int scrollbarScale = 0;

    int contentHeight() const { return height - headerRows - footerRows; }
    int contentWidth() const { return width - scrollbarColumns; }
};

// The window showing page rows from `offset` on. The page must be contentWidth() wide.
std::shared_ptr<Image> scrolledFrame(const Image& page, const WindowLayout& layout, int offset);

// What a window tall enough for the whole page would show at the end of the scroll: the header,
// the page, and the footer as it reads at `finalOffset`, without the scrollbar.
std::shared_ptr<Image> expectedStitch(const Image& page, const WindowLayout& layout,
                                      int finalOffset);

} // namespace zentu::testing
