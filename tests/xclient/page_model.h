#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zentu::testwin {

// One filled rectangle of the page, in page coordinates.
struct PageRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::uint32_t rgb = 0;
};

// A tall page that looks like text: lines of glyph-like rectangles of varying widths, paragraph
// gaps and a few coloured blocks, drawn from a fixed seed so every run shows the same page and no
// two stretches of it are alike (a scroll measurement must find one true offset).
class PageModel {
  public:
    // Lays out a page of the given size; another seed gives another page.
    PageModel(int widthPx, int heightPx, std::uint64_t seed = 0x5EED2026u);

    int width() const { return width_; }
    int height() const { return height_; }

    // The rectangles that reach into the rows [top, top + rows), in drawing order.
    std::span<const PageRect> rectsInRows(int top, int rows) const;

    // The page's background colour.
    static constexpr std::uint32_t backgroundRgb = 0xFFFFFF;

  private:
    int width_;
    int height_;
    int tallestRect_ = 0;
    std::vector<PageRect> rects_; // sorted by top edge
};

} // namespace zentu::testwin
