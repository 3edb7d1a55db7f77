/*
 * Checks the JSON text that windowListJson and displayListJson build from window entries and
 * displays. The window list also filters: small windows, layers outside a range, some owners and
 * entries lacking needed data drop out, and what is left keeps its order. The display list writes
 * out what it is given. Apart from one search for a fragment, the expectations are whole strings,
 * so member order and number format are fixed here too.
 */
#include "app/display_list.h"
#include "app/window_list.h"

#include <gtest/gtest.h>

namespace zentu {
namespace {

// With its defaults this passes the filter as long as both sides are over 100 and the owner is
// allowed, so a test can spoil one thing at a time. The id stays unset.
WindowListEntry entry(std::optional<std::string> owner, double w, double h, std::int64_t layer = 0,
                      std::optional<std::string> title = "t") {
    WindowListEntry e;
    e.bounds = WindowListEntry::Bounds{10.0, 20.0, w, h};
    e.layer = layer;
    e.ownerName = std::move(owner);
    e.title = std::move(title);
    return e;
}

// Both sides must exceed 100: 100 wide drops out, 101 stays. Layers 0 and 5 stay, 6 and -1 go.
// Zentu and Electron are left out by name, yet Zentu Agent stays. An absent or empty owner drops
// the entry, but an absent title is written as an empty string.
TEST(WindowList, FiltersInOrderAndKeepsFrontToBack) {
    std::vector<WindowListEntry> entries = {
        entry("Front", 400, 300),
        entry("Narrow", 100, 400),
        entry("JustWide", 101, 400),
        entry("Short", 400, 100),
        entry("Layer5", 400, 400, 5),
        entry("Layer6", 400, 400, 6),
        entry("Negative", 400, 400, -1),
        entry("Zentu", 400, 400),
        entry("Electron", 400, 400),
        entry("Zentu Agent", 400, 400),
        entry(std::nullopt, 400, 400),
        entry("", 400, 400),
        entry("NoTitle", 400, 400, 0, std::nullopt),
        WindowListEntry{},
    };
    // An absent layer does not count as layer 0, or this entry would be listed.
    WindowListEntry noLayer = entry("NoLayer", 400, 400);
    noLayer.layer.reset();
    entries.push_back(noLayer);
    WindowListEntry noBounds = entry("NoBounds", 400, 400);
    noBounds.bounds.reset();
    entries.push_back(noBounds);
    // Inside present bounds a missing coordinate becomes 0.0 and a negative, fractional one is
    // kept, while absent bounds drop the window.
    WindowListEntry noOrigin = entry("Left", 400, 400);
    noOrigin.bounds->x = -200.5;
    noOrigin.bounds->y.reset();
    entries.push_back(noOrigin);

    EXPECT_EQ(
        windowListJson(entries),
        "[{\"name\":\"Front\",\"title\":\"t\",\"x\":10.0,\"y\":20.0,\"w\":400.0,\"h\":300.0},"
        "{\"name\":\"JustWide\",\"title\":\"t\",\"x\":10.0,\"y\":20.0,\"w\":101.0,\"h\":400.0},"
        "{\"name\":\"Layer5\",\"title\":\"t\",\"x\":10.0,\"y\":20.0,\"w\":400.0,\"h\":400.0},"
        "{\"name\":\"Zentu Agent\",\"title\":\"t\",\"x\":10.0,\"y\":20.0,\"w\":400.0,\"h\":400.0},"
        "{\"name\":\"NoTitle\",\"title\":\"\",\"x\":10.0,\"y\":20.0,\"w\":400.0,\"h\":400.0},"
        "{\"name\":\"Left\",\"title\":\"t\",\"x\":-200.5,\"y\":0.0,\"w\":400.0,\"h\":400.0}]");
}

// The id comes last, as a string on every platform (a KWin uuid is no number), and only where
// the platform gave one: a host that never read it sees the members it always had.
TEST(WindowList, IdIsAStringMemberWhereThePlatformGivesOne) {
    WindowListEntry x11 = entry("Xterm", 400, 300);
    x11.id = "4194313";
    WindowListEntry kwin = entry("Kwrite", 400, 300);
    kwin.id = "{2c8a1f4e-95b1-4e1d-a7d8-3c1f1a2b3c4d}";
    // The third entry has no id and must show no id member at all, neither null nor an empty
    // string.
    EXPECT_EQ(windowListJson({x11, kwin, entry("Plain", 400, 300)}),
              "[{\"name\":\"Xterm\",\"title\":\"t\",\"x\":10.0,\"y\":20.0,\"w\":400.0,"
              "\"h\":300.0,\"id\":\"4194313\"},"
              "{\"name\":\"Kwrite\",\"title\":\"t\",\"x\":10.0,\"y\":20.0,\"w\":400.0,"
              "\"h\":300.0,\"id\":\"{2c8a1f4e-95b1-4e1d-a7d8-3c1f1a2b3c4d}\"},"
              "{\"name\":\"Plain\",\"title\":\"t\",\"x\":10.0,\"y\":20.0,\"w\":400.0,"
              "\"h\":300.0}]");
}

TEST(WindowList, EmptyAndUnusualText) {
    EXPECT_EQ(windowListJson({}), "[]");
    // Filtering out the last entry still gives an empty array, not null or empty text.
    EXPECT_EQ(windowListJson({entry("Small", 50, 50)}), "[]");
    // Quotes and control characters are escaped; bytes that are not UTF-8 become U+FFFD.
    EXPECT_EQ(
        windowListJson({entry("A\"b", 400, 400, 0, std::string("t\n\xff"))}),
        "[{\"name\":\"A\\\"b\",\"title\":\"t\\n\xEF\xBF\xBD\",\"x\":10.0,\"y\":20.0,\"w\":400.0,"
        "\"h\":400.0}]");
}

TEST(DisplayList, IsCompactJsonWithIdentifiersAndGeometry) {
    // Scale and pixel size are not set here. The listing then shows scale 1.0, with pw and ph
    // equal to the layout size.
    const std::vector<Display> displays = {
        Display{4294967295u, "DP-1", 0, -10, 0, 1920, 1080, true},
        Display{66, "screen-1", 1, 0, 0, 640, 480, false}};
    // The largest 32-bit id must come out unsigned, not as -1.
    EXPECT_EQ(
        displayListJson(displays),
        "[{\"id\":4294967295,\"name\":\"DP-1\",\"x\":-10,\"y\":0,\"w\":1920,\"h\":1080,"
        "\"primary\":true,\"scale\":1.0,\"uiScale\":1.0,\"pw\":1920,\"ph\":1080,\"screen\":0},"
        "{\"id\":66,\"name\":\"screen-1\",\"x\":0,\"y\":0,\"w\":640,\"h\":480,"
        "\"primary\":false,\"scale\":1.0,\"uiScale\":1.0,\"pw\":640,\"ph\":480,\"screen\":1}]");
    EXPECT_EQ(displayListJson({}), "[]");
}

// A scaled output lists its layout size beside its own pixels, fractional scales as they are.
TEST(DisplayList, ScaledOutputsCarryTheirScaleAndPixelSize) {
    struct Case {
        double scale;
        std::int32_t width, height, pixelWidth, pixelHeight;
        const char* members;
    };
    // Layout size times scale gives the pixel size in each row, for example 1536 x 1.25 = 1920 and
    // 864 x 1.25 = 1080.
    const Case cases[] = {
        {2.0, 960, 540, 1920, 1080,
         "\"w\":960,\"h\":540,\"primary\":true,\"scale\":2.0,\"uiScale\":2.0,\"pw\":1920,\"ph\":"
         "1080"},
        {1.5, 1280, 720, 1920, 1080,
         "\"w\":1280,\"h\":720,\"primary\":true,\"scale\":1.5,\"uiScale\":1.5,\"pw\":1920,\"ph\":"
         "1080"},
        {1.25, 1536, 864, 1920, 1080,
         "\"w\":1536,\"h\":864,\"primary\":true,\"scale\":1.25,\"uiScale\":1.25,\"pw\":1920,\"ph\":"
         "1080"},
    };
    for (const Case& c : cases) {
        Display display{1, "HEADLESS-1", 0, 0, 0, c.width, c.height, true};
        display.scale = c.scale;
        display.interfaceScale = c.scale;
        display.pixelWidth = c.pixelWidth;
        display.pixelHeight = c.pixelHeight;
        const std::string json = displayListJson({display});
        // A search is enough: id, name and position are covered above, and the fragment runs from
        // w to ph without a gap.
        EXPECT_NE(json.find(c.members), std::string::npos) << json;
    }
}

} // namespace
} // namespace zentu
