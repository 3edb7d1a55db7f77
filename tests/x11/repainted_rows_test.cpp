// The repaint of left-out windows laid over the screen's rows band by band: every pixel of a
// piece comes from the repaint, every other from the screen, wherever the bands' edges fall.
#include "capture/image_assembler.h"
#include "capture/x11/repainted_rows.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zentu::x11 {
namespace {

// A BGRX picture whose every pixel says where it is and which picture it belongs to.
std::vector<std::uint8_t> labelledPixels(int width, int height, std::uint8_t label) {
    // The cast comes first so that the whole product is computed in size_t rather than int.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            // Coordinates are kept in one byte each, so a label is unique only in pictures up to
            // 256 pixels wide and high; those here are at most 40 by 30.
            pixel[0] = static_cast<std::uint8_t>(x);
            pixel[1] = static_cast<std::uint8_t>(y);
            pixel[2] = label;
            pixel[3] = 0;
        }
    }
    return pixels;
}

// `bounds` is the part of the screen the repaint picture covers and `pieces` are the parts of it
// to take, both in screen coordinates. `bandRows` is how many rows are handed over at a time.
struct PatchCase {
    const char* name;
    int bandRows;
    Rect bounds;
    std::vector<Rect> pieces;
};

// Feeds a labelled screen through RepaintedRows in bands, takes the joined image from the
// assembler behind it, and reads from each pixel which picture and which position it came from.
TEST(RepaintedRows, PiecesComeFromTheRepaintAndTheRestFromTheScreen) {
    constexpr int width = 40;
    constexpr int height = 30;
    const PatchCase cases[] = {
        {"one piece inside one band", 30, {5, 5, 10, 10}, {{5, 5, 10, 10}}},
        {"one piece across band edges", 7, {3, 4, 20, 20}, {{3, 4, 20, 20}}},
        {"bands of one row", 1, {0, 0, 40, 30}, {{0, 0, 40, 30}}},
        {"pieces in an L, bounds larger than each",
         4,
         {10, 2, 25, 25},
         {{10, 2, 25, 5}, {10, 7, 6, 20}}},
        {"piece at the last rows and the right edge", 8, {30, 25, 10, 5}, {{30, 25, 10, 5}}},
        {"piece reaching past the screen's right edge", 5, {35, 10, 10, 4}, {{35, 10, 10, 4}}},
    };
    for (const bool writable : {false, true}) {
        for (const PatchCase& c : cases) {
            // Writable rows are patched where they are: a fresh screen for each case.
            std::vector<std::uint8_t> screen = labelledPixels(width, height, 1);
            SCOPED_TRACE(std::string(c.name) + (writable ? ", rows writable" : ", rows read-only"));
            const auto repaintWidth = static_cast<int>(c.bounds.width);
            // The repaint has its own origin: its pixel (0, 0) belongs at the top left corner of
            // the bounds.
            const std::vector<std::uint8_t> repaint =
                labelledPixels(repaintWidth, static_cast<int>(c.bounds.height), 2);
            ImageAssembler assembled;
            RepaintedRows patched(assembled,
                                  ImageView{repaint.data(), repaintWidth,
                                            static_cast<int>(c.bounds.height),
                                            static_cast<std::size_t>(repaintWidth) * 4},
                                  c.bounds, c.pieces);
            // The full size is announced first, then the bands follow from top to bottom without
            // gaps.
            ASSERT_TRUE(patched.begin(width, height));
            for (int top = 0; top < height; top += c.bandRows) {
                // The last band may be shorter: with 7 rows a band, the one starting at row 28 has
                // only 2 of the 30 rows left.
                const int rows = std::min(c.bandRows, height - top);
                std::uint8_t* band = screen.data() + static_cast<std::size_t>(top) * width * 4;
                const ImageView view{band, width, rows, width * 4u};
                // `band` and `view` describe the same memory; the first only adds the right to
                // write to it.
                ASSERT_TRUE(writable ? patched.addWritableRows(band, view) : patched.addRows(view));
            }
            const std::shared_ptr<Image> image = assembled.take();
            ASSERT_NE(image, nullptr);
            // Mismatches are counted, so a broken case gives one failure instead of up to 1200.
            int wrong = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    bool inPiece = false;
                    for (const Rect& piece : c.pieces) {
                        // The right and bottom edges are exclusive. In the L case, pixel (20, 10)
                        // is inside the bounds but in neither piece, so it must still show the
                        // screen.
                        inPiece |=
                            x >= piece.x && x < piece.right() && y >= piece.y && y < piece.bottom();
                    }
                    const std::uint8_t* pixel = image->view().row(y) + x * 4;
                    // With bounds at (3, 4), screen pixel (10, 9) must hold repaint pixel (7, 5).
                    // Outside the pieces a pixel keeps its own screen position.
                    const int expectedX = inPiece ? x - static_cast<int>(c.bounds.x) : x;
                    const int expectedY = inPiece ? y - static_cast<int>(c.bounds.y) : y;
                    wrong += pixel[2] != (inPiece ? 2 : 1) || pixel[0] != expectedX ||
                             pixel[1] != expectedY;
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

} // namespace
} // namespace zentu::x11
