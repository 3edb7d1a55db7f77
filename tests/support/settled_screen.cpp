/*
 * Judges whether a screen area has settled by fetching its pixels over X about every 100 ms and
 * comparing each grab with the one before. The file also holds the temporary directory's creation
 * and removal.
 */
#include "tests/support/settled_screen.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zentu::test {
namespace {

// XCB hands out replies allocated with malloc, so they need free, not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// The rectangle's pixels as the server holds them now; none when the grab fails.
std::optional<std::vector<std::uint8_t>> grab(XConnection& connection, RootRect rect) {
    xcb_connection_t* c = connection.get();
    std::unique_ptr<xcb_get_image_reply_t, FreeDeleter> image(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, connection.root(),
                      static_cast<std::int16_t>(rect.x), static_cast<std::int16_t>(rect.y),
                      static_cast<std::uint16_t>(rect.width),
                      static_cast<std::uint16_t>(rect.height), ~0u),
        nullptr));
    if (!image) {
        return std::nullopt;
    }
    // The data lies inside the reply, so it is copied out before the reply is freed.
    const std::uint8_t* data = xcb_get_image_data(image.get());
    return std::vector<std::uint8_t>(data, data + xcb_get_image_data_length(image.get()));
}

// Compares each 4-byte pixel with the first and ignores the fourth byte. An empty or one-pixel
// buffer counts as one colour.
bool oneColour(const std::vector<std::uint8_t>& pixels) {
    for (std::size_t i = 4; i + 4 <= pixels.size(); i += 4) {
        if (pixels[i] != pixels[0] || pixels[i + 1] != pixels[1] || pixels[i + 2] != pixels[2]) {
            return false;
        }
    }
    return true;
}

} // namespace

bool waitForStillContent(const std::string& display, RootRect rect, std::chrono::milliseconds still,
                         std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    XConnection connection(display);
    const Clock::time_point deadline = Clock::now() + timeout;
    std::optional<std::vector<std::uint8_t>> previous;
    Clock::time_point sameSince = Clock::now();
    while (Clock::now() < deadline) {
        auto pixels = grab(connection, rect);
        if (pixels && !oneColour(*pixels)) {
            if (previous && *previous == *pixels) {
                // With `still` at 300 ms, a picture first seen at 0 passes on about the third
                // matching grab after it.
                if (Clock::now() - sameSince >= still) {
                    return true;
                }
            } else {
                // A first or changed picture restarts the still period.
                sameSince = Clock::now();
            }
        }
        // A failed grab is stored as none, so the next good one starts the period afresh.
        previous = std::move(pixels);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

TemporaryDirectory::TemporaryDirectory() {
    // mkdtemp writes the chosen name over the six X's, hence the writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "zentu-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary directory");
    }
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace zentu::test
