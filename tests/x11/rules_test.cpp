// Pure rules of the X11 layer, tested without a server.

#include "capture/common/display_ids.h"
#include "capture/common/rect.h"
#include "capture/x11/compound_text.h"
#include "capture/x11/display_ids.h"
#include "capture/x11/exclusion_plan.h"
#include "capture/x11/pixel_format.h"
#include "capture/x11/scroll_injection.h"
#include "capture/x11/window_classification.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace zentu::x11 {
namespace {

// Adds up the areas without regard to overlap, so a pixel covered twice counts twice. Compared
// with the area of a union, the sum therefore shows doubled pixels as well as missing ones.
std::int64_t areaOf(const std::vector<Rect>& region) {
    std::int64_t area = 0;
    for (const Rect& rect : region) {
        area += rect.width * rect.height;
    }
    return area;
}

// A stack lists its windows from the bottom up. In each entry the second value says whether the
// window is left out, and the third whether it is opaque, which is taken as true when not given.
TEST(ExclusionPlan, NothingExcludedMeansNothingToRepaint) {
    EXPECT_TRUE(planExclusionRepaint({{{0, 0, 50, 50}, false}}, Rect{0, 0, 100, 100}).empty());
}

// Layers are indices into the stack. Window 0 reaches only the corner from (40, 40) to (60, 60) of
// the excluded window, yet the area stays one piece with that layer; window 1 does not touch it
// and is not listed.
TEST(ExclusionPlan, ExcludedWindowIsRepaintedWithTheWindowsBeneathIt) {
    const std::vector<StackedWindow> stack = {
        {{0, 0, 60, 60}, false},     // 0: beneath, overlapping
        {{300, 300, 10, 10}, false}, // 1: beneath, elsewhere
        {{40, 40, 100, 100}, true},  // 2: left out
    };
    const auto pieces = planExclusionRepaint(stack, Rect{0, 0, 1000, 1000});
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].area, (Rect{40, 40, 100, 100}));
    EXPECT_EQ(pieces[0].layers, std::vector<std::size_t>{0});
}

// The kept window hides columns 0 to 49 of the excluded one, so only columns 50 to 99 need
// repainting. Nothing lies beneath, hence a piece without layers.
TEST(ExclusionPlan, KeptWindowAboveTheExcludedOneIsLeftAlone) {
    const std::vector<StackedWindow> stack = {
        {{0, 0, 100, 100}, true},
        {{0, 0, 50, 100}, false},
    };
    const auto pieces = planExclusionRepaint(stack, Rect{0, 0, 1000, 1000});
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].area, (Rect{50, 0, 50, 100}));
    EXPECT_TRUE(pieces[0].layers.empty());
}

// A translucent window does not cut the area as an opaque one would, because what lies beneath
// shows through it. It becomes a layer instead, after the lower ones: layers are listed in
// painting order, from the bottom up.
TEST(ExclusionPlan, TranslucentKeptWindowAboveIsPaintedOverWhatLiesBeneath) {
    const std::vector<StackedWindow> stack = {
        {{0, 0, 100, 100}, false, true},   // 0: beneath
        {{0, 0, 100, 100}, true, true},    // 1: left out
        {{50, 0, 100, 100}, false, false}, // 2: translucent, above
    };
    const auto pieces = planExclusionRepaint(stack, Rect{0, 0, 1000, 1000});
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].area, (Rect{0, 0, 100, 100}));
    EXPECT_EQ(pieces[0].layers, (std::vector<std::size_t>{0, 2}));
}

TEST(ExclusionPlan, OverlappingExcludedWindowsShowWhatLiesBeneathBoth) {
    const std::vector<StackedWindow> stack = {
        {{0, 0, 100, 100}, false},
        {{10, 10, 50, 50}, true},
        {{30, 30, 50, 50}, true},
    };
    const auto pieces = planExclusionRepaint(stack, Rect{0, 0, 1000, 1000});
    std::vector<Rect> areas;
    for (const auto& piece : pieces) {
        areas.push_back(piece.area);
        // Neither excluded window may be listed as a layer of the other, or it would reappear
        // where the two overlap.
        EXPECT_EQ(piece.layers, std::vector<std::size_t>{0});
    }
    // The union of both windows, each pixel once.
    EXPECT_EQ(areaOf(areas), 50 * 50 * 2 - 30 * 30);
}

TEST(ExclusionPlan, PiecesAreClippedToTheDisplay) {
    const auto pieces = planExclusionRepaint({{{-20, 90, 50, 50}, true}}, Rect{0, 0, 100, 100});
    ASSERT_EQ(pieces.size(), 1u);
    // Columns -20 to 30 are cut to 0 to 30 and rows 90 to 140 to 90 to 100, which leaves 30 by 10.
    EXPECT_EQ(pieces[0].area, (Rect{0, 90, 30, 10}));
}

TEST(ExclusionPlan, ShadowBandAroundTheExcludedWindowIsRepaintedToo) {
    const std::vector<StackedWindow> stack = {
        {{0, 0, 400, 400}, false},    // 0: beneath
        {{100, 100, 100, 100}, true}, // 1: left out
    };
    // The last argument widens the excluded window on each of its four sides: 100 - 20 = 80 for
    // the corner, and 100 + 2 * 20 = 140 for the size.
    const auto pieces = planExclusionRepaint(stack, Rect{0, 0, 1000, 1000}, 20);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].area, (Rect{80, 80, 140, 140}));
    EXPECT_EQ(pieces[0].layers, std::vector<std::size_t>{0});
}

// With its band the excluded window spans 80 to 220 on both axes. The opaque window above has to
// be cut out of that, while the translucent one is painted over the 20 by 20 corner it shares with
// the band.
TEST(ExclusionPlan, ShadowBandNeverCoversAnOpaqueWindowAbove) {
    const std::vector<StackedWindow> stack = {
        {{100, 100, 100, 100}, true},    // 0: left out
        {{190, 100, 100, 100}, false},   // 1: kept, above, over the right edge and band
        {{70, 70, 30, 30}, false, false} // 2: translucent, above, in the band's corner
    };
    const auto pieces = planExclusionRepaint(stack, Rect{0, 0, 1000, 1000}, 20);
    std::vector<Rect> areas;
    for (const auto& piece : pieces) {
        areas.push_back(piece.area);
        EXPECT_FALSE(intersect(piece.area, stack[1].bounds)) << "over the kept window above";
        // The number of pieces is left open; what matters is that those touching the translucent
        // window list it and the others have no layer at all.
        const bool underGlass = intersect(piece.area, stack[2].bounds).has_value();
        EXPECT_EQ(piece.layers,
                  underGlass ? std::vector<std::size_t>{2} : std::vector<std::size_t>{});
    }
    // The opaque window takes columns 190 to 220 and rows 100 to 200 out of the grown square:
    // 19600 - 3000 = 16600.
    EXPECT_EQ(areaOf(areas), 140 * 140 - 30 * 100);
}

TEST(ExclusionPlan, BandsOfOverlappingExcludedWindowsArePaintedOnce) {
    const std::vector<StackedWindow> stack = {
        {{0, 0, 500, 500}, false},
        {{100, 100, 50, 50}, true},
        {{160, 100, 50, 50}, true}, // its band reaches over the first one's band and window
    };
    const auto pieces = planExclusionRepaint(stack, Rect{0, 0, 1000, 1000}, 20);
    std::vector<Rect> areas;
    for (std::size_t a = 0; a < pieces.size(); ++a) {
        areas.push_back(pieces[a].area);
        // Starting at a + 1 compares each pair of pieces once and no piece with itself.
        for (std::size_t b = a + 1; b < pieces.size(); ++b) {
            EXPECT_FALSE(intersect(pieces[a].area, pieces[b].area));
        }
    }
    // The union of the two grown rectangles, 90x90 each, side by side 60 apart.
    EXPECT_EQ(areaOf(areas), 90 * 90 * 2 - 30 * 90);
}

// An output's number is used as it is, a monitor without outputs gets the top bit, and a whole
// screen the top two. The same raw number, 0x42 here, therefore gives different ids for different
// kinds.
TEST(DisplayIds, RulesKeepTheKindsApart) {
    EXPECT_EQ(displayIdForOutput(0x42), 0x42u);
    EXPECT_EQ(displayIdForOutputlessMonitor(0x1A5), 0x800001A5u);
    EXPECT_EQ(displayIdForScreen(1), 0xC0000001u);
    EXPECT_NE(displayIdForOutputlessMonitor(0x42), displayIdForOutput(0x42));
}

// Ids are settled from the front of the list. The second 7 moves up to 8, 0 becomes 1, and the
// fourth display, whose own 8 is by then taken, moves to 9. The first 7 and the highest id stay as
// they are.
TEST(DisplayIds, CollisionsAndZeroResolveDeterministicallyInListOrder) {
    std::vector<Display> displays(5);
    const std::uint32_t ids[] = {7, 7, 0, 8, 0xFFFFFFFF};
    for (std::size_t index = 0; index < displays.size(); ++index) {
        displays[index].id = ids[index];
    }
    // Copied before the first call, so both runs start from the same ids.
    std::vector<Display> again = displays;
    makeDisplayIdsUnique(displays);
    makeDisplayIdsUnique(again);
    EXPECT_EQ(displays[0].id, 7u);
    EXPECT_EQ(displays[1].id, 8u);
    EXPECT_EQ(displays[2].id, 1u);
    EXPECT_EQ(displays[3].id, 9u);
    EXPECT_EQ(displays[4].id, 0xFFFFFFFFu);
    for (std::size_t index = 0; index < displays.size(); ++index) {
        EXPECT_EQ(displays[index].id, again[index].id);
    }
}

// A click stands for 120 units, rounded to the nearest: 400 is 3.33 and gives 3, 420 is 3.5 and
// gives 4. Anything but zero gives at least one click, and the count stops at maxWheelClicks. The
// smallest int32 is included because its magnitude does not fit in an int32.
TEST(WheelClicks, AmountToClicks) {
    struct Case {
        std::int32_t amount;
        WheelClicks expected;
    };
    const Case cases[] = {
        {0, {wheelUpButton, 0}},
        {-1, {wheelDownButton, 1}},
        {1, {wheelUpButton, 1}},
        {-400, {wheelDownButton, 3}},
        {-420, {wheelDownButton, 4}},
        {120, {wheelUpButton, 1}},
        {240, {wheelUpButton, 2}},
        {std::numeric_limits<std::int32_t>::min(), {wheelDownButton, maxWheelClicks}},
        {std::numeric_limits<std::int32_t>::max(), {wheelUpButton, maxWheelClicks}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(wheelClicksFor(test.amount), test.expected) << "amount " << test.amount;
    }
    // The horizontal wheel: towards later content (negative) is button 7, to the right.
    const Case sideways[] = {
        {0, {wheelLeftButton, 0}},
        {-120, {wheelRightButton, 1}},
        {360, {wheelLeftButton, 3}},
        {std::numeric_limits<std::int32_t>::min(), {wheelRightButton, maxWheelClicks}},
    };
    // The horizontal axis shares the scale and the cap; only the buttons differ. 360 / 120 gives
    // three clicks to the left.
    for (const Case& test : sideways) {
        EXPECT_EQ(wheelClicksFor(test.amount, WheelAxis::horizontal), test.expected)
            << "amount " << test.amount;
    }
}

// Results have to fit the signed 16-bit coordinates of the X protocol, so larger values, infinity
// included, stop at the ends of that range. NaN needs a rule of its own, since it compares false
// with both limits and has no integer value.
TEST(RootCoordinate, RoundsClampsAndRefusesNan) {
    EXPECT_EQ(rootCoordinate(12.5), 13);
    // Negative values inside the range pass unchanged; they are not raised to zero.
    EXPECT_EQ(rootCoordinate(-300.0), -300);
    EXPECT_EQ(rootCoordinate(1e9), 32767);
    EXPECT_EQ(rootCoordinate(-1e9), -32768);
    EXPECT_EQ(rootCoordinate(std::nan("")), 0);
    EXPECT_EQ(rootCoordinate(std::numeric_limits<double>::infinity()), 32767);
}

// Numbers the atoms from 100 to 115, all different, so that no type or state can pass for another.
// This needs no server, and 9999 stays free as an unknown type.
Atoms testAtoms() {
    Atoms atoms;
    xcb_atom_t next = 100;
    for (xcb_atom_t* atom :
         {&atoms.typeDesktop, &atoms.typeDock, &atoms.typeMenu, &atoms.typeNotification,
          &atoms.typeDropdownMenu, &atoms.typePopupMenu, &atoms.typeCombo, &atoms.typeTooltip,
          &atoms.typeDnd, &atoms.typeNormal, &atoms.typeDialog, &atoms.typeUtility,
          &atoms.typeToolbar, &atoms.typeSplash, &atoms.stateAbove, &atoms.stateBelow}) {
        *atom = next++;
    }
    return atoms;
}

// The type goes before the state: a dock that is also marked above stays at the dock layer. The
// above state raises a dialog or an untyped window, while the below state leaves it at normal. A
// window with override-redirect and no type counts as a popup menu.
TEST(WindowLayer, TypesAndStatesMapToLayers) {
    const Atoms a = testAtoms();
    struct Case {
        std::vector<std::uint32_t> types;
        std::vector<std::uint32_t> states;
        bool overrideRedirect;
        int layer;
    };
    const Case cases[] = {
        {{}, {}, false, layer::normal},
        {{a.typeNormal}, {}, false, layer::normal},
        {{a.typeDialog}, {a.stateAbove}, false, layer::above},
        {{}, {a.stateAbove}, false, layer::above},
        {{}, {a.stateBelow}, false, layer::normal},
        {{a.typeDock}, {a.stateAbove}, false, layer::dock},
        {{a.typePopupMenu}, {}, true, layer::popupMenu},
        {{a.typeTooltip}, {}, true, layer::tooltip},
        {{a.typeNotification}, {}, false, layer::notification},
        {{a.typeDesktop}, {}, false, layer::desktop},
        {{}, {}, true, layer::popupMenu},
        // The first type the program knows decides; unknown ones are skipped.
        {{9999, a.typeDropdownMenu, a.typeNormal}, {}, true, layer::popupMenu},
        {{a.typeUtility, a.typeDock}, {}, false, layer::normal},
    };
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const Case& test = cases[index];
        EXPECT_EQ(layerOf(test.types, test.states, test.overrideRedirect, a), test.layer)
            << "case " << index;
    }
    // These layers must not fall in the range 0 to 5.
    for (const int outside : {layer::desktop, layer::dock, layer::tornOffMenu, layer::notification,
                              layer::popupMenu, layer::tooltip, layer::dragAndDrop}) {
        EXPECT_TRUE(outside < 0 || outside > 5) << outside;
    }
}

// The second string of the class pair gives the name. The identifier is the separate id if there
// is one, otherwise the first string of the pair; an empty id counts as none. Without a class
// there is no application, even when an id is known.
TEST(WindowApplication, ClassNamesTheApplicationAndIdentifierPrefersGtk) {
    EXPECT_FALSE(applicationOf(std::nullopt, std::string("com.zentu.app")));
    EXPECT_EQ(applicationOf(std::make_pair("zentu", "Zentu"), std::nullopt),
              (Application{"Zentu", "zentu"}));
    EXPECT_EQ(applicationOf(std::make_pair("zentu", "Zentu"), std::string("com.zentu.app")),
              (Application{"Zentu", "com.zentu.app"}));
    EXPECT_EQ(applicationOf(std::make_pair("zentu", "Zentu"), std::string()),
              (Application{"Zentu", "zentu"}));
}

// An unknown desktop, either the window's or the current one, counts as a match, so a window is
// ruled out only when both are known and differ.
TEST(WindowDesktop, CurrentDesktopRule) {
    EXPECT_TRUE(isOnCurrentDesktop(std::nullopt, 2));
    EXPECT_TRUE(isOnCurrentDesktop(2, std::nullopt));
    EXPECT_TRUE(isOnCurrentDesktop(2, 2));
    EXPECT_TRUE(isOnCurrentDesktop(allDesktops, 2));
    EXPECT_FALSE(isOnCurrentDesktop(1, 2));
}

// Text starts with Latin-1 in the right half, and escapes switch sets from there on: byte 0xE1 is
// α after the Greek escape, and 0xE9 is é again after the Latin-1 one. ESC % G and ESC % @ enclose
// UTF-8, which is copied as it is.
TEST(CompoundText, TitlesXlibWroteComeOutAsUtf8) {
    const struct {
        const char* what;
        // Some literals below are split because a hex escape takes in every hex digit that
        // follows: "\x07d" would be a single character. The strings are built from C literals and
        // end at the first zero byte, so no case can contain one.
        std::string bytes;
        const char* utf8;
    } cases[] = {
        // What xterm 379 set for -T "Check ✓ mark": the check mark in a UTF-8 segment.
        {"utf-8 segment", "Check \x1b%G\xe2\x9c\x93\x1b%@ mark", "Check ✓ mark"},
        // What it set for "Grüße ✓ Привет 日本": Latin-1, UTF-8, ISO 8859-5, JIS X 0208.
        {"several sets",
         "Gr\xfc\xdf"
         "e \x1b%G\xe2\x9c\x93\x1b%@ \x1b-L\xbf\xe0\xd8\xd2\xd5\xe2 "
         "\x1b$(BF|K\\",
         "Grüße ✓ Привет 日本"},
        {"Latin-1 right half to start with", "caf\xe9", "café"},
        {"Greek into the right half, then back to Latin-1", "\x1b-F\xe1\xe2\x1b-A\xe9", "αβé"},
        {"tab and newline kept, other controls left out",
         "a\tb\nc\x07"
         "d",
         "a\tb\ncd"},
        {"direction marks left out",
         "\x9b"
         "1]abc\x9b]",
         "abc"},
        {"a set this program cannot convert is left out", "x\x1b$(Z!!!!y", "x"},
        {"an escape cut off at the end", "abc\x1b$", "abc"},
        {"an unterminated UTF-8 segment runs to the end", "\x1b%G\xc3\xa9t\xc3\xa9", "été"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compoundTextToUtf8(c.bytes), c.utf8) << c.what;
    }
}

TEST(PixelFormat, OnlyLittleEndianBgrxPasses) {
    const ScreenPixelFormat good{24, XCB_VISUAL_CLASS_TRUE_COLOR, 0xFF0000, 0xFF00, 0xFF, 32, 32};
    EXPECT_TRUE(checkPixelFormat({true, {good}}));
    // A depth of 32 passes as well, as long as the masks and the 32 bits per pixel stay the same.
    ScreenPixelFormat deep = good;
    deep.depth = 32;
    EXPECT_TRUE(checkPixelFormat({true, {good, deep}}));

    // The same good screen is refused once the flag in front, which belongs to the server and not
    // to a screen, is false.
    EXPECT_FALSE(checkPixelFormat({false, {good}}));
    // Each refused format is a copy of the good one with a single trait changed: red and blue
    // swapped, 16-bit pixels, 24 bits without padding, or a palette visual.
    ScreenPixelFormat rgb = good;
    rgb.redMask = 0xFF;
    rgb.blueMask = 0xFF0000;
    ScreenPixelFormat sixteen = good;
    sixteen.depth = 16;
    sixteen.bitsPerPixel = 16;
    ScreenPixelFormat packed = good;
    packed.bitsPerPixel = 24;
    ScreenPixelFormat pseudo = good;
    pseudo.visualClass = XCB_VISUAL_CLASS_PSEUDO_COLOR;
    for (const ScreenPixelFormat& bad : {rgb, sixteen, packed, pseudo}) {
        // The bad screen comes second, so the check has to go past the first one, and the message
        // has to name it by its number counted from zero.
        const Status status = checkPixelFormat({true, {good, bad}});
        ASSERT_FALSE(status);
        EXPECT_NE(status.error().localizedDescription().find("screen 1"), std::string::npos);
    }
}

} // namespace
} // namespace zentu::x11
