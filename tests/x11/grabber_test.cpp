// The grab primitive on its own connection: every method gives the same pixels, and repeated
// grabs leak neither descriptors nor shared-memory segments.

#include "capture/x11/connection.h"
#include "capture/x11/shm_grabber.h"
#include "tests/support/descriptors.h"
#include "x11_fixture.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <thread>
#include <xcb/xcbext.h>

namespace zentu::x11::testing {
namespace {

using zentu::test::openDescriptorCount;

// Counts every line, including the table's heading, so the result is useful only for comparing two
// readings. The list covers the whole system, not just this process.
int systemVSegments() {
    std::ifstream list("/proc/sysvipc/shm");
    int lines = 0;
    for (std::string line; std::getline(list, line);) {
        ++lines;
    }
    return lines;
}

// Whether the test client gets an answer within a few seconds: it would not while another
// connection holds the server.
bool servesAnotherClient(TestClient& client) {
    // The focus request stands for any request that needs an answer. It has to be flushed by hand,
    // since polling for a reply does not send what is still buffered, and the wait would then run
    // to its deadline.
    xcb_connection_t* other = client.get();
    const auto cookie = xcb_get_input_focus(other);
    xcb_flush(other);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        // A nonzero result means the wait is over, not that it succeeded: a reply, an error or a
        // broken connection all end it. Only a reply counts as being served. Freeing both pointers
        // is fine as the unused one is null.
        if (xcb_poll_for_reply(other, cookie.sequence, &reply, &error) != 0) {
            std::free(reply);
            std::free(error);
            return reply != nullptr;
        }
        // Sleeps until data arrives or 50 ms pass, so the loop neither spins nor overshoots its
        // five seconds by much.
        pollfd descriptor{xcb_get_file_descriptor(other), POLLIN, 0};
        poll(&descriptor, 1, 50);
    }
    return false;
}

// Keeps a copy of every band it is handed, taking its time over each one (long enough for the
// server to have answered any request sent meanwhile), and refuses the band numbered `refuse`.
class SlowBandCopier final : public RowSink {
  public:
    explicit SlowBandCopier(int refuse) : refuse_(refuse) {}

    Status begin(int width, int height) override {
        width_ = width;
        rows_.reserve(static_cast<std::size_t>(height));
        return Done{};
    }
    Status addRows(const ImageView& band) override {
        if (bands_++ == refuse_) {
            return Error::own("band refused");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        for (int y = 0; y < band.height; ++y) {
            const std::uint8_t* row = band.row(y);
            std::vector<std::uint32_t>& copy = rows_.emplace_back();
            for (int x = 0; x < width_; ++x) {
                copy.push_back((row[x * 4] | row[x * 4 + 1] << 8 | row[x * 4 + 2] << 16) &
                               0xFFFFFFu);
            }
        }
        return Done{};
    }
    const std::vector<std::vector<std::uint32_t>>& rows() const { return rows_; }
    int bands() const { return bands_; }

  private:
    int refuse_;
    int width_ = 0;
    int bands_ = 0;
    std::vector<std::vector<std::uint32_t>> rows_;
};

// Colours the rows of a window apart, so a band copied to the wrong place, overwritten by the
// next one or a row lost at a seam shows.
void paintRowsApart(TestClient& client, xcb_window_t window, int width, int height) {
    for (int y = 0; y < height; ++y) {
        client.fill(window, static_cast<std::uint32_t>(y * 0x010203 + 0x102030), 0, y, width, 1);
    }
    client.fill(window, 0xFFFFFF, 100, 0, 1, height);
    client.sync();
}

class GrabberTest : public X11Test {
  protected:
    // The root is black through -br and the window is 0x123456, so a pixel tells which of the two
    // it came from. The window is created before the second connection opens, and a failed ASSERT
    // here keeps the test body from running with a null connection.
    void SetUp() override {
        startServer({"640x480x24"}, {"-br"});
        WindowRecipe recipe;
        recipe.x = 20;
        recipe.y = 30;
        recipe.colour = 0x123456;
        recipe.wmClass = std::make_pair("grab", "Grab");
        client->createWindow(recipe);
        Result<std::unique_ptr<Connection>> opened = Connection::open();
        ASSERT_TRUE(opened);
        connection = std::move(opened.value());
        root = connection->screens()[0]->root;
    }

    void TearDown() override {
        // The test's own connection is closed before the base fixture tears down what it set up.
        connection.reset();
        X11Test::TearDown();
    }

    std::unique_ptr<Connection> connection;
    xcb_window_t root = XCB_NONE;
};

TEST_F(GrabberTest, EveryMethodGivesTheSamePixels) {
    EXPECT_EQ(bestGrabMethod(connection->extensions()), GrabMethod::shmMemfd);
    // The window starts at 20,30 and the rectangle at 10,20, so image pixel 10,10 is the window's
    // first pixel (10+10, 20+10) while 0,0 still shows the root.
    const Rect rect{10, 20, 300, 200};
    std::vector<std::shared_ptr<Image>> images;
    for (const GrabMethod method :
         {GrabMethod::shmMemfd, GrabMethod::shmSystemV, GrabMethod::getImage}) {
        ShmGrabber grabber(connection->get(), method);
        Result<std::shared_ptr<Image>> image = grabber.grabImage(root, rect);
        ASSERT_TRUE(image) << image.error().localizedDescription();
        // Read after the grab: had the grabber switched to another method, the comparison below
        // would no longer cover the one named.
        EXPECT_EQ(grabber.method(), method);
        images.push_back(image.value());
    }
    EXPECT_EQ(colourAt(*images[0], 10, 10), 0x123456u);
    EXPECT_EQ(colourAt(*images[0], 0, 0), 0x000000u);
    for (const auto& image : images) {
        ASSERT_EQ(image->width(), 300);
        ASSERT_EQ(image->height(), 200);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 300; ++x) {
                // The fourth byte is padding whose value the server does not define.
                ASSERT_EQ(colourAt(*image, x, y), colourAt(*images[0], x, y)) << x << "," << y;
            }
        }
    }
}

TEST_F(GrabberTest, ImageTallerThanABandJoinsItsBandsSeamlesslyAndReleasesTheServer) {
    // A whole 640x480 screen is more than one band: every row gets its own colour, so a band
    // copied to the wrong place or a row lost at a seam shows.
    WindowRecipe canvas;
    canvas.width = 640;
    canvas.height = 480;
    paintRowsApart(*client, client->createWindow(canvas), 640, 480);

    const Rect whole{0, 0, 640, 480};
    ShmGrabber oneRequest(connection->get(), GrabMethod::getImage);
    Result<ImageView> expected = oneRequest.grab(root, whole);
    ASSERT_TRUE(expected) << expected.error().localizedDescription();
    for (const GrabMethod method : {GrabMethod::shmMemfd, GrabMethod::getImage}) {
        ShmGrabber grabber(connection->get(), method);
        Result<std::shared_ptr<Image>> image = grabber.grabImage(root, whole);
        ASSERT_TRUE(image) << image.error().localizedDescription();
        for (int y = 0; y < 480; ++y) {
            const std::uint8_t* want = expected->row(y);
            const std::uint8_t* got = (*image)->view().row(y);
            for (int x = 0; x < 640; ++x) {
                ASSERT_EQ(std::memcmp(want + x * 4, got + x * 4, 3), 0)
                    << grabMethodName(method) << " at " << x << "," << y;
            }
        }
        EXPECT_EQ(colourAt(**image, 5, 479), (479 * 0x010203 + 0x102030) & 0xFFFFFFu);
    }
    EXPECT_TRUE(servesAnotherClient(*client)) << "the server is still held";
}

TEST_F(GrabberTest, BandsHandedToASlowSinkAreNotOverwrittenByTheNextBand) {
    // The server copies the next band while the sink still reads the one before; a sink that
    // takes its time shows a band overwritten early, and one that refuses a band mid-grab must
    // leave the connection and the server as they were.
    WindowRecipe canvas;
    canvas.width = 640;
    canvas.height = 480;
    paintRowsApart(*client, client->createWindow(canvas), 640, 480);
    const Rect tall{0, 0, 640, 480};
    ShmGrabber oneRequest(connection->get(), GrabMethod::getImage);
    Result<std::shared_ptr<Image>> expected = oneRequest.grabImage(root, tall);
    ASSERT_TRUE(expected) << expected.error().localizedDescription();
    struct Case {
        const char* name;
        GrabMethod method;
        int refusedBand; // -1: none
    };
    for (const Case& grabCase :
         {Case{"memfd", GrabMethod::shmMemfd, -1}, Case{"System V", GrabMethod::shmSystemV, -1},
          Case{"memfd, second band refused", GrabMethod::shmMemfd, 1},
          Case{"memfd, first band refused", GrabMethod::shmMemfd, 0}}) {
        ShmGrabber grabber(connection->get(), grabCase.method);
        SlowBandCopier sink(grabCase.refusedBand);
        const Status grabbed = grabber.grabBands(root, tall, sink);
        EXPECT_TRUE(servesAnotherClient(*client)) << grabCase.name << ": the server is held";
        if (grabCase.refusedBand >= 0) {
            ASSERT_FALSE(grabbed) << grabCase.name;
            EXPECT_EQ(grabbed.error().localizedDescription(), "band refused");
            EXPECT_EQ(sink.bands(), grabCase.refusedBand + 1) << grabCase.name;
            // A reply left unread would be taken for the next grab's.
            Result<ImageView> after = grabber.grab(root, Rect{20, 30, 5, 5});
            ASSERT_TRUE(after) << after.error().localizedDescription();
            EXPECT_EQ(static_cast<std::uint32_t>(after->row(0)[0] | after->row(0)[1] << 8 |
                                                 after->row(0)[2] << 16),
                      colourAt(**expected, 20, 30));
            continue;
        }
        ASSERT_TRUE(grabbed) << grabbed.error().localizedDescription();
        EXPECT_GT(sink.bands(), 2) << "the screen should take more than two bands";
        ASSERT_EQ(sink.rows().size(), 480u);
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                ASSERT_EQ(sink.rows()[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)],
                          colourAt(**expected, x, y))
                    << grabCase.name << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(GrabberTest, RectangleOutsideTheRootIsAnErrorValue) {
    ShmGrabber grabber(connection->get(), GrabMethod::shmMemfd);
    // The far corner would be 700,500 on a 640x480 root. The server's refusal must come back as a
    // value, and the same grabber must still work afterwards.
    const Result<ImageView> rows = grabber.grab(root, Rect{600, 400, 100, 100});
    ASSERT_FALSE(rows);
    EXPECT_NE(rows.error().localizedDescription().find("BadMatch"), std::string::npos)
        << rows.error().localizedDescription();
    EXPECT_TRUE(grabber.grab(root, Rect{0, 0, 10, 10}));
}

TEST_F(GrabberTest, RepeatedGrabsOfChangingSizesLeakNothing) {
    for (const GrabMethod method : {GrabMethod::shmMemfd, GrabMethod::shmSystemV}) {
        const int descriptorsBefore = openDescriptorCount();
        const int segmentsBefore = systemVSegments();
        {
            ShmGrabber grabber(connection->get(), method);
            for (int round = 0; round < 40; ++round) {
                // Alternating sizes (the whole screen is more than a pair of bands) make the
                // grabber replace its segment again and again.
                const Rect rect = round % 2 == 0 ? Rect{0, 0, 640, 480} : Rect{0, 0, 50, 26};
                ASSERT_TRUE(grabber.grab(root, rect));
            }
            EXPECT_EQ(grabber.method(), method);
        }
        std::free(xcb_get_input_focus_reply(connection->get(),
                                            xcb_get_input_focus(connection->get()), nullptr));
        EXPECT_EQ(openDescriptorCount(), descriptorsBefore) << grabMethodName(method);
        EXPECT_EQ(systemVSegments(), segmentsBefore) << grabMethodName(method);
    }
}

} // namespace
} // namespace zentu::x11::testing
