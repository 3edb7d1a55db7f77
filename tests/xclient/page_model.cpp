/*
 * Lays out a pseudo-random page once, in the constructor, and then answers queries for the
 * rectangles near a range of rows. One generator, started from the seed, decides every size, gap
 * and colour, so the page depends on the order of the draws: adding, dropping or moving one
 * changes what follows it. The finished list is sorted by top edge and its tallest rectangle
 * recorded, and the row query needs both.
 */
#include "tests/xclient/page_model.h"

#include <algorithm>
#include <optional>

namespace zentu::testwin {

namespace {

// splitmix64: a tiny deterministic generator, so the page is the same on every machine.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number in [low, high].
    int between(int low, int high) {
        // The range must not be empty, or the modulus could be zero. For [3, 8] the remainder of 6
        // gives 0 to 5, hence 3 to 8.
        return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
    }
    bool chance(int percent) { return between(1, 100) <= percent; }

  private:
    std::uint64_t state_;
};

constexpr int marginPx = 12;
constexpr std::uint32_t textRgb = 0x202428;
constexpr std::uint32_t linkRgb = 0x1A4DC8;
constexpr std::uint32_t blockColors[] = {0xE8473C, 0x3CA55C, 0xF0B429, 0x7B4FD6,
                                         0x2A9DD8, 0xD65C9E, 0x556270, 0x9BC53D};

// Appends one line of words between left and right, in text colours or in the given one.
void addTextLine(Random& random, int left, int right, int top, int lineHeight,
                 std::optional<std::uint32_t> rgbOverride, std::vector<PageRect>& rects) {
    const int indent = random.chance(15) ? 24 : 0;
    // Between 35 and 100 percent of the room after the indent. With left 12, right 588, indent 24
    // and a draw of 50, the line ends at 36 + 552 * 50 / 100 = 312. A line with no room gets no
    // glyphs.
    const int lineEnd = left + indent + (right - left - indent) * random.between(35, 100) / 100;
    int x = left + indent;
    const int baseline = top + lineHeight - 5;
    while (x < lineEnd) {
        const int glyphs = random.between(1, 9);
        const std::uint32_t rgb = rgbOverride.value_or(random.chance(8) ? linkRgb : textRgb);
        for (int g = 0; g < glyphs && x < lineEnd; ++g) {
            // Cut at the right edge; x is still below lineEnd here, so at least one pixel is left.
            const int glyphWidth = std::min(random.between(3, 8), right - x);
            const int glyphHeight =
                random.chance(20) ? random.between(10, 12) : random.between(6, 8);
            rects.push_back({x, baseline - glyphHeight, glyphWidth, glyphHeight, rgb});
            x += glyphWidth + random.between(1, 2);
        }
        x += random.between(5, 9);
    }
}

// Appends a coloured block with a few lines of light text in it, like a highlighted note or a
// picture with a caption: a block of one flat colour would look the same at many offsets.
void addBlock(Random& random, int widthPx, int top, int blockHeight, std::vector<PageRect>& rects) {
    const int blockWidth = random.between(80, std::max(81, widthPx / 2));
    const int x = marginPx + random.between(0, std::max(0, widthPx - 2 * marginPx - blockWidth));
    const int width = std::min(blockWidth, widthPx - x);
    // The upper index must stay the last one of blockColors.
    rects.push_back({x, top, width, blockHeight, blockColors[random.between(0, 7)]});
    // A block 40 high holds one line, while one cut to 17 at the page's end holds none.
    for (int lineTop = top + 6; lineTop + 16 <= top + blockHeight - 4;
         lineTop += random.between(16, 20)) {
        addTextLine(random, x + 8, x + width - 8, lineTop, 14, 0xF4F4F4, rects);
    }
}

} // namespace

PageModel::PageModel(int widthPx, int heightPx, std::uint64_t seed)
    : width_(widthPx), height_(heightPx) {
    Random random(seed);
    int y = 8;
    int linesLeftInParagraph = random.between(2, 8);
    // The last 8 rows stay empty: a line starts at height - 25 at the latest, and its glyphs end
    // at most 22 - 5 = 17 rows further down.
    while (y < height_ - 24) {
        if (random.chance(6)) {
            const int blockHeight = std::min(random.between(40, 120), height_ - 8 - y);
            addBlock(random, width_, y, blockHeight, rects_);
            y += blockHeight + random.between(10, 18);
            continue;
        }
        const int lineHeight = random.between(16, 22);
        addTextLine(random, marginPx, width_ - marginPx, y, lineHeight, std::nullopt, rects_);
        y += lineHeight;
        if (--linesLeftInParagraph == 0) {
            y += random.between(8, 20);
            linesLeftInParagraph = random.between(2, 8);
        }
    }
    // Glyphs of one line differ in height and so in top edge, which leaves the list unsorted until
    // here. A block still comes before its own text, which starts lower.
    std::stable_sort(rects_.begin(), rects_.end(),
                     [](const PageRect& a, const PageRect& b) { return a.y < b.y; });
    for (const auto& rect : rects_) {
        tallestRect_ = std::max(tallestRect_, rect.height);
    }
}

std::span<const PageRect> PageModel::rectsInRows(int top, int rows) const {
    // A rectangle reaching row `top` starts less than tallestRect_ above it. With top 1000 and a
    // tallest of 120 the search starts at y 880, so short rectangles that end above the range may
    // be included, and callers have to clip.
    const auto first =
        std::lower_bound(rects_.begin(), rects_.end(), top - tallestRect_,
                         [](const PageRect& rect, int rowY) { return rect.y < rowY; });
    const auto last =
        std::lower_bound(first, rects_.end(), top + rows,
                         [](const PageRect& rect, int rowY) { return rect.y < rowY; });
    return {first, last};
}

} // namespace zentu::testwin
