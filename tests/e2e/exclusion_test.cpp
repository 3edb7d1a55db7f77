// The host's own windows are left out of every screenshot: an application name beginning with
// "Zentu" or "Electron" (case-sensitive), or the bundle identifier "com.zentu.app" exactly (the
// _GTK_APPLICATION_ID, else the WM_CLASS instance). Other windows are captured as they are.

#include "tests/e2e/capture_binary.h"
#include "tests/support/decoded_image.h"
#include "tests/support/test_window.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>
#include <memory>

namespace zentu::e2e {
namespace {

constexpr int left = 60, top = 70, width = 160, height = 120;
const test::Rgb magenta = test::Rgb::fromHex(0xFF00FF);

struct OwnerCase {
    const char* label;
    std::vector<std::string> identity; // zentu-testwin options naming the window's application
    bool leftOut;
};
void PrintTo(const OwnerCase& c, std::ostream* out) {
    *out << c.label;
}

// A green window with a magenta window of the case's application on top of it.
class HostExclusion : public testing::TestWithParam<OwnerCase> {
  protected:
    static void SetUpTestSuite() {
        xvfb = std::make_unique<test::XvfbServer>(std::vector<std::string>{"400x300x24"});
        beneath = std::make_unique<test::TestWindow>(
            xvfb->display(), std::vector<std::string>{"--geometry", "300x200+20+30", "--color",
                                                      "10C020", "--class", "Beneath"});
    }
    static void TearDownTestSuite() {
        beneath.reset();
        xvfb.reset();
    }
    static inline std::unique_ptr<test::XvfbServer> xvfb;
    static inline std::unique_ptr<test::TestWindow> beneath;
};

TEST_P(HostExclusion, MagentaWindowShowsOnlyWhenNotTheHosts) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    std::vector<std::string> options = {"--geometry", "160x120+60+70", "--color", "FF00FF"};
    options.insert(options.end(), GetParam().identity.begin(), GetParam().identity.end());
    test::TestWindow window(xvfb->display(), options);

    const auto run = runCapture(xvfb->display(), {});
    ASSERT_EQ(run.status, test::exitCode(0)) << run.err;
    const auto image = test::decodePng(run.out);
    ASSERT_TRUE(image);
    int magentaPixels = 0;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            magentaPixels += image->at(x, y) == magenta;
        }
    }
    EXPECT_EQ(magentaPixels, GetParam().leftOut ? 0 : width * height);
    EXPECT_EQ(image->at(25, 35), test::Rgb::fromHex(0x10C020)) << "other windows are captured";
}

INSTANTIATE_TEST_SUITE_P(
    Owners, HostExclusion,
    testing::Values(
        OwnerCase{"NamedZentu", {"--class", "Zentu"}, true},
        OwnerCase{"NamedZentuAgent", {"--class", "Zentu Agent"}, true},
        OwnerCase{"NameBeginningWithZentu", {"--class", "ZentuHelper"}, true},
        OwnerCase{"NamedElectron", {"--class", "Electron"}, true},
        OwnerCase{"NameBeginningWithElectron", {"--class", "Electron Helper"}, true},
        OwnerCase{
            "GtkApplicationIdOfHost", {"--class", "Other", "--gtk-app-id", "com.zentu.app"}, true},
        OwnerCase{
            "InstanceIsHostBundleId", {"--class", "Other", "--instance", "com.zentu.app"}, true},
        OwnerCase{"ZentuLaterInName", {"--class", "Visual Zentu"}, false},
        OwnerCase{"ZentuAfterAPrefix", {"--class", "MyZentu"}, false},
        OwnerCase{"LowerCaseZentu", {"--class", "zentu"}, false},
        OwnerCase{"BundleIdOnlyBeginsLikeHost",
                  {"--class", "Other", "--gtk-app-id", "com.zentu.app.agent"},
                  false},
        // The application id wins over the instance, so the host's instance no longer counts.
        OwnerCase{"GtkApplicationIdHidesHostInstance",
                  {"--class", "Other", "--instance", "com.zentu.app", "--gtk-app-id", "org.other"},
                  false},
        OwnerCase{"NoApplication", {"--no-class"}, false}),
    [](const auto& info) { return std::string(info.param.label); });

// What a left-out window covered on a screen without a compositing manager: the window beneath
// gets its content kept only when the shot starts, so the covered part is what its client draws
// when the server exposes it, never the host's pixels, and black where the client does not draw.
struct BeneathCase {
    const char* label;
    std::vector<std::string> drawing; // zentu-testwin options of the window beneath
    std::uint32_t shown;              // where the host window was
};
void PrintTo(const BeneathCase& c, std::ostream* out) {
    *out << c.label;
}

class CoveredPart : public testing::TestWithParam<BeneathCase> {
  protected:
    static void SetUpTestSuite() {
        xvfb = std::make_unique<test::XvfbServer>(std::vector<std::string>{"400x300x24"});
    }
    static void TearDownTestSuite() { xvfb.reset(); }
    static inline std::unique_ptr<test::XvfbServer> xvfb;
};

TEST_P(CoveredPart, ShowsWhatTheWindowBeneathDrawsNeverTheHost) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    std::vector<std::string> options = {"--geometry", "300x200+20+30", "--color",
                                        "10C020",     "--class",       "Beneath"};
    options.insert(options.end(), GetParam().drawing.begin(), GetParam().drawing.end());
    test::TestWindow beneath(xvfb->display(), options);
    test::TestWindow host(xvfb->display(),
                          {"--geometry", "160x120+60+70", "--color", "FF00FF", "--class", "Zentu"});

    const auto run = runCapture(xvfb->display(), {});
    ASSERT_EQ(run.status, test::exitCode(0)) << run.err;
    const auto image = test::decodePng(run.out);
    ASSERT_TRUE(image);
    const test::Rgb expected = test::Rgb::fromHex(GetParam().shown);
    int wrong = 0;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            wrong += image->at(x, y) != expected;
        }
    }
    EXPECT_EQ(wrong, 0) << "at the host's place, " << left << "," << top << " shows "
                        << testing::PrintToString(image->at(left, top));
    EXPECT_EQ(image->at(25, 35), test::Rgb::fromHex(0x10C020)) << "beside the host";
}

INSTANTIATE_TEST_SUITE_P(
    Drawing, CoveredPart,
    testing::Values(
        BeneathCase{"RedrawsOverItsBackground", {}, 0x10C020},
        BeneathCase{"RedrawsWithoutBackground", {"--no-background"}, 0x10C020},
        BeneathCase{"NeverRedrawsItsBackground", {"--no-redraw"}, 0x000000},
        // The case that showed the host: its pixels stayed in the new pixmap.
        BeneathCase{"NeverRedrawsWithoutBackground", {"--no-background", "--no-redraw"}, 0x000000}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace zentu::e2e
