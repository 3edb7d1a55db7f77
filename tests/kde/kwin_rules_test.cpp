// The KWin backend's pure rules: which raw screenshots it reads and how, the stacking order, and
// how it tells KWin of either generation, and the advice it gives when KWin has not authorised
// it.

#include "capture/wayland/kwin/authorisation.h"
#include "capture/wayland/kwin/poll_pace.h"
#include "capture/wayland/kwin/raw_frame.h"
#include "capture/wayland/kwin/window_order.h"

#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace zentu::kwin {
namespace {

// One row of the layout table, with two ways to end: a set order means the layout must be accepted
// and the error is not looked at, while an unset order means it must be refused with exactly that
// error text.
struct RawFrameCase {
    const char* name;
    // Filled in the order width, height, stride in bytes, format number, as the messages show:
    // {10, 10, 39, 4} is reported as 10x10 with stride 39.
    RawFrameLayout layout;
    // The order taken, or the error text.
    std::optional<ChannelOrder> order;
    // Compared as a whole with the localized description, so a change to the checker's wording has
    // to be made here too.
    std::string error;
};

// Each refused row is built to isolate one reason. A row of 3 pixels needs 12 bytes, so a stride
// of 16 passes as padding, while 10 pixels need 40 and a stride of 39 fails. The 20000 wide row
// has a stride of exactly 80000, so only its size can be at fault. The format 13 row also has a
// stride below four bytes a pixel (12 against 16), yet the format is the error expected, so the
// format has to be reported ahead of the stride.
TEST(RawFrame, FormatsAndSizesAreCheckedBeforeAnyByteIsRead) {
    const RawFrameCase cases[] = {
        {"rgb32", {1280, 720, 5120, 4}, ChannelOrder::bgra, ""},
        {"argb32 premultiplied", {1280, 720, 5120, 6}, ChannelOrder::bgra, ""},
        {"rgba8888", {2, 2, 8, 17}, ChannelOrder::rgba, ""},
        {"padded rows", {3, 1, 16, 5}, ChannelOrder::bgra, ""},
        {"rgb888 is not 32-bit",
         {4, 4, 12, 13},
         std::nullopt,
         "KWin sent a screenshot in Qt image format 13, which this program cannot read"},
        {"stride shorter than a row",
         {10, 10, 39, 4},
         std::nullopt,
         "KWin sent a screenshot of an unusable size 10x10 (stride 39)"},
        {"empty",
         {0, 720, 0, 4},
         std::nullopt,
         "KWin sent a screenshot of an unusable size 0x720 (stride 0)"},
        {"beyond the image limits",
         {20000, 10, 80000, 4},
         std::nullopt,
         "KWin sent a screenshot of an unusable size 20000x10 (stride 80000)"},
    };
    for (const RawFrameCase& c : cases) {
        // Adds the row's name to a failure in this pass, since the assertions below do not print
        // it themselves.
        SCOPED_TRACE(c.name);
        const Result<ChannelOrder> order = checkRawFrame(c.layout);
        // The result may be dereferenced only once it is known to hold a value, hence ASSERT
        // before EXPECT; a failed ASSERT also ends the test, leaving the later rows unchecked.
        if (c.order) {
            ASSERT_TRUE(order) << order.error().localizedDescription();
            EXPECT_EQ(*order, *c.order);
        } else {
            ASSERT_FALSE(order);
            EXPECT_EQ(order.error().localizedDescription(), c.error);
        }
    }
}

// Two pixels with different alpha show what may move: the first and third bytes trade places,
// green and alpha stay. The second pixel is half transparent, and A0 B0 C0 80 must come out as C0
// B0 A0 80, so the colour values are not rescaled by alpha.
TEST(RawFrame, RgbaRowsHaveRedAndBlueSwappedAndBgraRowsAreCopied) {
    const std::uint8_t rgba[] = {0x11, 0x22, 0x33, 0xFF, 0xA0, 0xB0, 0xC0, 0x80};
    std::uint8_t out[8] = {};
    // The last argument counts pixels, not bytes: 2 pixels fill the 8 bytes of both arrays.
    convertRow(ChannelOrder::rgba, rgba, out, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 8),
              (std::vector<std::uint8_t>{0x33, 0x22, 0x11, 0xFF, 0xC0, 0xB0, 0xA0, 0x80}));
    // The output still holds the swapped row from the first call, so a conversion that wrote
    // nothing would fail here.
    convertRow(ChannelOrder::bgra, rgba, out, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 8), std::vector<std::uint8_t>(rgba, rgba + 8));
}

TEST(StackingOrder, SplitsAtSemicolonsAndSkipsEmptyParts) {
    EXPECT_EQ(splitStackingOrder("{a};{b};{c}"), (std::vector<std::string>{"{a}", "{b}", "{c}"}));
    // Cut at each semicolon this gives five parts, of which the first, third and last are empty;
    // the two that remain keep their order.
    EXPECT_EQ(splitStackingOrder(";{a};;{b};"), (std::vector<std::string>{"{a}", "{b}"}));
    // An empty order must give no entries at all, not a single empty uuid.
    EXPECT_TRUE(splitStackingOrder("").empty());
}

// The order names {bottom} first and {top} last, which is back to front. {gone} matches no window
// and must leave no trace, and the two windows the order does not name go to the end, in front of
// the placed ones.
TEST(StackingOrder, WindowsFollowTheOrderAndUnplacedOnesComeLast) {
    // The windows are given in an order unlike the expected one, with an unplaced window at each
    // end, so returning the input unchanged would fail.
    std::vector<PlasmaWindow> windows(4);
    windows[0].uuid = "{new}";
    windows[1].uuid = "{top}";
    windows[2].uuid = "{bottom}";
    windows[3].uuid = "{newer}";
    std::vector<std::string> uuids;
    for (const PlasmaWindow& window :
         stackedBackToFront(windows, {"{bottom}", "{gone}", "{top}"})) {
        uuids.push_back(window.uuid);
    }
    // {new} comes before {newer} because it did so in the input: unplaced windows keep their
    // relative order.
    EXPECT_EQ(uuids, (std::vector<std::string>{"{bottom}", "{top}", "{new}", "{newer}"}));
}

// A change brings the wait straight back to the fastest one, whatever it was before. Without a
// change it grows by half, 100 to 150 to 225, until the idle interval stops it. The fastest wait
// is the lower bound and outranks that cap: with a fastest wait of 2000 the result stays 2000, and
// a last wait of 10 is lifted to 100.
TEST(PollPace, SlowsWhileStillUpToTheIdleIntervalAndQuickensAtAChange) {
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        // The fastest wait is the shortest the host allows between polls; the last wait is the one
        // the next is worked out from.
        milliseconds fastest, lastWait;
        bool changed;
        milliseconds expected;
    } const cases[] = {
        {"a change", milliseconds(100), milliseconds(800), true, milliseconds(100)},
        {"still", milliseconds(100), milliseconds(100), false, milliseconds(150)},
        {"still longer", milliseconds(100), milliseconds(150), false, milliseconds(225)},
        {"at the cap", milliseconds(100), milliseconds(800), false, screenshotIdleInterval},
        {"beyond the cap", milliseconds(100), milliseconds(5000), false, screenshotIdleInterval},
        {"host asks for fewer frames than the cap", milliseconds(2000), milliseconds(2000), false,
         milliseconds(2000)},
        {"a wait shorter than the fastest", milliseconds(100), milliseconds(10), false,
         milliseconds(100)},
    };
    for (const Case& c : cases) {
        // EXPECT lets the remaining rows run after a failure, and the streamed name tells which
        // row it was.
        EXPECT_EQ(nextPollWait(c.fastest, c.lastWait, c.changed), c.expected) << c.name;
    }
}

// The globals each compositor offered an unauthorised client, as wayland-info listed them.
const std::vector<std::string_view> kwin5Globals = {
    "wl_compositor",
    "zwp_tablet_manager_v2",
    "zwp_keyboard_shortcuts_inhibit_manager_v1",
    "xdg_wm_base",
    "zwlr_layer_shell_v1",
    "zxdg_decoration_manager_v1",
    "wp_viewporter",
    "wp_fractional_scale_manager_v1",
    "wl_shm",
    "wl_seat",
    "zwp_pointer_gestures_v1",
    "zwp_pointer_constraints_v1",
    "zwp_relative_pointer_manager_v1",
    "wl_data_device_manager",
    "zwlr_data_control_manager_v1",
    "zwp_primary_selection_device_manager_v1",
    "org_kde_kwin_idle",
    "zwp_idle_inhibit_manager_v1",
    "ext_idle_notifier_v1",
    "org_kde_plasma_shell",
    "org_kde_kwin_appmenu_manager",
    "org_kde_kwin_server_decoration_palette_manager",
    "org_kde_plasma_virtual_desktop_management",
    "org_kde_kwin_shadow_manager",
    "org_kde_kwin_dpms_manager",
    "org_kde_kwin_server_decoration_manager",
    "kde_output_management_v2",
    "zxdg_output_manager_v1",
    "wl_subcompositor",
    "zxdg_exporter_v2",
    "zxdg_importer_v2",
    "xdg_activation_v1",
    "wp_content_type_manager_v1",
    "wp_tearing_control_manager_v1",
    "kde_output_device_v2",
    "wl_output",
    "kde_output_order_v1",
    "zwp_text_input_manager_v1",
    "zwp_text_input_manager_v2",
    "zwp_text_input_manager_v3"};
// This list has kde_output_device_registry_v2 where the KWin 5 list has kde_output_device_v2,
// while kde_output_management_v2 and kde_output_order_v1 are in both. The Recognition test removes
// the registry and those two by name, so their spelling here must match the spelling there.
const std::vector<std::string_view> kwin6Globals = {
    "wl_compositor",
    "zwp_tablet_manager_v2",
    "zwp_keyboard_shortcuts_inhibit_manager_v1",
    "xdg_session_manager_v1",
    "zxdg_decoration_manager_v1",
    "wp_viewporter",
    "wp_security_context_manager_v1",
    "wp_fractional_scale_manager_v1",
    "wl_shm",
    "wl_seat",
    "zwp_pointer_gestures_v1",
    "zwp_pointer_constraints_v1",
    "zwp_relative_pointer_manager_v1",
    "wl_data_device_manager",
    "ext_data_control_manager_v1",
    "wp_cursor_shape_manager_v1",
    "zwp_primary_selection_device_manager_v1",
    "org_kde_kwin_idle",
    "zwp_idle_inhibit_manager_v1",
    "ext_idle_notifier_v1",
    "org_kde_plasma_shell",
    "org_kde_kwin_appmenu_manager",
    "org_kde_kwin_server_decoration_palette_manager",
    "org_kde_plasma_virtual_desktop_management",
    "org_kde_kwin_shadow_manager",
    "org_kde_kwin_dpms_manager",
    "org_kde_kwin_server_decoration_manager",
    "kde_output_management_v2",
    "kde_output_device_registry_v2",
    "zxdg_output_manager_v1",
    "wl_subcompositor",
    "zxdg_exporter_v2",
    "zxdg_importer_v2",
    "zwp_input_method_v1",
    "xdg_activation_v1",
    "wp_content_type_manager_v1",
    "wp_tearing_control_manager_v1",
    "xdg_toplevel_drag_manager_v1",
    "xdg_toplevel_icon_manager_v1",
    "kde_screen_edge_manager_v1",
    "frog_color_management_factory_v1",
    "wp_presentation",
    "wp_color_manager_v1",
    "xdg_wm_dialog_v1",
    "kde_external_brightness_v1",
    "wp_alpha_modifier_v1",
    "wl_fixes",
    "wp_fifo_manager_v1",
    "wp_single_pixel_buffer_manager_v1",
    "xdg_toplevel_tag_manager_v1",
    "wp_color_representation_manager_v1",
    "wp_pointer_warp_v1",
    "ext_background_effect_manager_v1",
    "zwp_input_panel_v1",
    "xdg_wm_base",
    "zwlr_layer_shell_v1",
    "org_kde_kwin_keystate",
    "wl_output",
    "kde_output_order_v1",
    "zwp_text_input_manager_v2",
    "zwp_text_input_manager_v3"};
// sway offers KDE's server decoration global and wlroots' layer shell, as KWin does.
const std::vector<std::string_view> sway112Globals = {
    "wl_fixes",
    "wl_shm",
    "wl_compositor",
    "wl_subcompositor",
    "wl_data_device_manager",
    "zwlr_gamma_control_manager_v1",
    "zxdg_output_manager_v1",
    "ext_idle_notifier_v1",
    "zwp_idle_inhibit_manager_v1",
    "zwlr_layer_shell_v1",
    "xdg_wm_base",
    "zwp_tablet_manager_v2",
    "org_kde_kwin_server_decoration_manager",
    "zxdg_decoration_manager_v1",
    "zwp_relative_pointer_manager_v1",
    "zwp_pointer_constraints_v1",
    "wp_presentation",
    "wp_alpha_modifier_v1",
    "zwlr_output_manager_v1",
    "zwlr_output_power_manager_v1",
    "zwp_input_method_manager_v2",
    "zwp_text_input_manager_v3",
    "ext_foreign_toplevel_list_v1",
    "zwlr_foreign_toplevel_manager_v1",
    "ext_session_lock_manager_v1",
    "ext_workspace_manager_v1",
    "zwlr_export_dmabuf_manager_v1",
    "zwlr_screencopy_manager_v1",
    "ext_image_copy_capture_manager_v1",
    "ext_output_image_capture_source_manager_v1",
    "zwlr_data_control_manager_v1",
    "ext_data_control_manager_v1",
    "wp_security_context_manager_v1",
    "wp_viewporter",
    "wp_single_pixel_buffer_manager_v1",
    "wp_content_type_manager_v1",
    "wp_fractional_scale_manager_v1",
    "ext_foreign_toplevel_image_capture_source_manager_v1",
    "wp_tearing_control_manager_v1",
    "zxdg_exporter_v1",
    "zxdg_importer_v1",
    "zxdg_exporter_v2",
    "zxdg_importer_v2",
    "xdg_activation_v1",
    "xdg_toplevel_tag_manager_v1",
    "wp_cursor_shape_manager_v1",
    "wp_color_representation_manager_v1",
    "zwp_virtual_keyboard_manager_v1",
    "zwlr_virtual_pointer_manager_v1",
    "zwp_keyboard_shortcuts_inhibit_manager_v1",
    "zwp_pointer_gestures_v1",
    "ext_transient_seat_manager_v1",
    "wl_seat",
    "zwp_primary_selection_device_manager_v1",
    "wl_output"};

// Takes the list by value and extends the copy, so the shared constant lists stay as they are for
// the other rows. The views point at string literals and remain valid in the copy.
std::vector<std::string_view> with(std::vector<std::string_view> globals,
                                   std::initializer_list<std::string_view> more) {
    globals.insert(globals.end(), more);
    return globals;
}

// Also works on a copy. A name that is not in the list changes nothing and raises no error, so a
// misspelt one would leave the row testing the full list.
std::vector<std::string_view> without(std::vector<std::string_view> globals,
                                      std::string_view gone) {
    std::erase(globals, gone);
    return globals;
}

// The two answers are expected separately, because a KWin that has granted nothing must still be
// recognised as KWin.
struct RecognitionCase {
    const char* name;
    std::vector<std::string_view> globals;
    bool kwin;
    bool authorised;
};

TEST(Recognition, KWinOfEitherGenerationIsToldByWhatItOffers) {
    // None of these three is in the recorded KWin lists, so adding them is all that separates an
    // authorised row from an unauthorised one. They are also the names the advice text must give
    // for X-KDE-Wayland-Interfaces.
    const std::initializer_list<std::string_view> restricted = {"org_kde_plasma_window_management",
                                                                "org_kde_kwin_fake_input",
                                                                "zkde_screencast_unstable_v1"};
    // One granted global out of the three is enough to count as authorised. The sway row guards
    // against too loose a match: its list holds org_kde_kwin_server_decoration_manager, yet it
    // must not pass for KWin. An empty list must give false twice.
    const RecognitionCase cases[] = {
        {"KWin 5.27, unauthorised", kwin5Globals, true, false},
        {"KWin 5.27, authorised", with(kwin5Globals, restricted), true, true},
        {"KWin 6.7, unauthorised", kwin6Globals, true, false},
        {"KWin 6.7, authorised", with(kwin6Globals, restricted), true, true},
        {"KWin 6.7, only the screen cast granted",
         with(kwin6Globals, {"zkde_screencast_unstable_v1"}), true, true},
        // A KWin whose output globals were all withdrawn (every output unplugged) is still known
        // by what it granted.
        {"KWin 6.7 without output globals, authorised",
         with(without(without(without(kwin6Globals, "kde_output_device_registry_v2"),
                              "kde_output_management_v2"),
                      "kde_output_order_v1"),
              restricted),
         true, true},
        {"sway 1.12", sway112Globals, false, false},
        {"nothing offered", {}, false, false},
    };
    for (const RecognitionCase& c : cases) {
        // Both functions see the same list, and neither result is used to decide whether the other
        // is checked.
        EXPECT_EQ(offersKWinGlobals(c.globals), c.kwin) << c.name;
        EXPECT_EQ(grantsRestrictedGlobals(c.globals), c.authorised) << c.name;
    }
}

// The whole sentence is compared, so the path must appear both as the Exec value and in the
// command that installs the file.
TEST(Authorisation, AdviceNamesTheExecutableAndBothKeys) {
    EXPECT_EQ(howToAuthorise("/opt/zentu/zentu-capture"),
              "a .desktop file in ~/.local/share/applications or /usr/share/applications with "
              "Exec=/opt/zentu/zentu-capture, X-KDE-Wayland-Interfaces=org_kde_plasma_window_"
              "management,org_kde_kwin_fake_input,zkde_screencast_unstable_v1 and "
              "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2 authorises it (the "
              "package installs one; /opt/zentu/zentu-capture --install-kde-authorisation writes "
              "one naming this path)");
    // With no path known, a phrase stands in for it. The comma in the searched text is the one
    // that follows the Exec value, which shows that nothing comes after the phrase.
    EXPECT_NE(howToAuthorise("").find("Exec=this program's executable,"), std::string::npos);
}

} // namespace
} // namespace zentu::kwin
