// --windowlist: one line of compact JSON, the qualifying client windows front to back, checked
// with no window manager (bounds are the window's own) and under openbox (bounds include the
// frame).

#include "tests/e2e/capture_binary.h"
#include "tests/support/real_app_windows.h"
#include "tests/support/test_window.h"
#include "tests/support/x_connection.h"
#include "tests/support/xvfb_server.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

namespace zentu::e2e {
namespace {

using nlohmann::json;

// Opens test windows on virtual X servers, runs the capture program with --windowlist and compares
// the JSON it prints with what was opened. Tables of WindowCase put one window at a time through
// WindowListMembership; the later tests open several and compare the order of their titles.
// listWindows checks the form of the output, so most tests look only at content. The two servers
// behind serverFor outlive the single test, so a window left open by one test would turn up in the
// list of the next; the windows are therefore locals of the tests.
enum class Manager { none, openbox };

// One Xvfb per manager, started when a test first needs it and shared by the tests that follow
// in the same process.
test::XvfbServer& serverFor(Manager manager) {
    if (manager == Manager::none) {
        // A function-local static is built on the first call that reaches it and destroyed at
        // process exit, so a run that filters out one manager's tests does not start that server.
        static test::XvfbServer bare;
        return bare;
    }
    static test::XvfbServer managed;
    // The comma expression drops the call's result and yields true, which makes the call the
    // initialiser of a static: the window manager is started on the first pass through here and
    // not again on later calls.
    static const bool managerRunning = (managed.startWindowManager(), true);
    EXPECT_TRUE(managerRunning);
    return managed;
}

// Runs --windowlist and checks what every run must show: exit 0, nothing on stderr, one line of
// JSON that is an array of objects with exactly the seven members, the id a string. Gives the
// array.
json listWindows(const std::string& display) {
    // The checks here are EXPECT, not ASSERT: gtest's fatal assertions return without a value,
    // which does not compile in a function that returns json.
    const auto run = runCapture(display, {"--windowlist"});
    EXPECT_EQ(run.status, test::exitCode(0));
    EXPECT_EQ(run.err, "");
    // One newline in all, and that one at the very end (the next check), together mean a single
    // terminated line.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    EXPECT_TRUE(!run.out.empty() && run.out.back() == '\n') << run.out;
    // With the last argument false, malformed text gives a discarded value instead of an
    // exception; is_array() is false for it, so it is reported below together with the raw output.
    const json list = json::parse(run.out, nullptr, false);
    EXPECT_TRUE(list.is_array()) << run.out;
    if (!list.is_array()) {
        // An empty array lets callers go on to loop over the result or take its size after the
        // failure has been recorded.
        return json::array();
    }
    for (const auto& entry : list) {
        // Seven members in all and seven names found leave no room for an extra one. The order
        // matters: at("id") throws when the key is absent, so it comes after contains("id").
        EXPECT_TRUE(entry.is_object() && entry.size() == 7 && entry.contains("name") &&
                    entry.contains("title") && entry.contains("x") && entry.contains("y") &&
                    entry.contains("w") && entry.contains("h") && entry.contains("id") &&
                    entry.at("id").is_string())
            << entry.dump();
    }
    return list;
}

// Reading as double accepts a bound written as 40 or as 40.0; the cast then cuts any fraction
// towards zero. A missing member throws, as at() does.
test::RootRect boundsOf(const json& entry) {
    return {static_cast<int>(entry.at("x").get<double>()),
            static_cast<int>(entry.at("y").get<double>()),
            static_cast<int>(entry.at("w").get<double>()),
            static_cast<int>(entry.at("h").get<double>())};
}

// Keeps the list's front-to-back order, so comparing the result with a literal vector checks order
// and membership at once. An entry without a title shows as "?" rather than throwing.
std::vector<std::string> titlesOf(const json& list) {
    std::vector<std::string> titles;
    for (const auto& entry : list) {
        titles.push_back(entry.value("title", std::string("?")));
    }
    return titles;
}

// Puts the option first and leaves the case's own options after it. {40, 30, 300, 200} gives
// "300x200+40+30". The plus is written even before a negative number: x = -60 gives
// "300x200+-60+30", which in X geometry is 60 pixels left of the left edge, while "-60" alone
// would count from the right edge.
std::vector<std::string> withGeometry(const test::RootRect& rect, std::vector<std::string> rest) {
    rest.insert(rest.begin(),
                {"--geometry", std::to_string(rect.width) + "x" + std::to_string(rect.height) +
                                   "+" + std::to_string(rect.x) + "+" + std::to_string(rect.y)});
    return rest;
}

// One window alone on the display, and whether and how the list shows it.
struct WindowCase {
    // Becomes part of the gtest name through caseName, so it must be unique within its table and
    // hold only letters, digits and underscores.
    const char* label;
    std::vector<std::string> options;
    // When false, the list must be empty and name and title are not looked at.
    bool listed;
    // The default values let a case for a skipped window end after the flag above.
    std::string name = {};
    std::string title = {};
    // In the order x, y, width, height. The default is over 100 on both sides, so size does not
    // decide the cases that leave it out.
    test::RootRect geometry = {40, 30, 300, 200};
};

// Test names in listings carry the case's label, not its bytes.
void PrintTo(const WindowCase& c, std::ostream* out) {
    *out << c.label;
}
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Manager.
void PrintTo(Manager manager, std::ostream* out) {
    *out << (manager == Manager::none ? "no window manager" : "openbox");
}

// Neighbouring cases pin down one rule each. "Zentu" is skipped while "Zentu Agent" and "zentu"
// are listed, so the owner is compared whole and with case. "Ordinary" gives different class and
// instance names and expects the class. The Latin-1 title is split into two literals because a hex
// escape takes in every hex digit that follows: the "e" would otherwise join \xdf.
const std::vector<WindowCase> membershipCases = {
    {"Ordinary",
     {"--class", "Editor", "--instance", "editor-main", "--title", "Plain"},
     true,
     "Editor",
     "Plain"},
    {"OwnerZentuAgentListed",
     {"--class", "Zentu Agent", "--title", "Agent"},
     true,
     "Zentu Agent",
     "Agent"},
    {"OwnerZentuSkipped", {"--class", "Zentu", "--instance", "zentu"}, false},
    {"OwnerElectronSkipped", {"--class", "Electron", "--instance", "electron"}, false},
    {"OwnerLowerCaseZentuListed", {"--class", "zentu", "--title", "lower"}, true, "zentu", "lower"},
    {"HostBundleIdStillListed",
     {"--class", "Other", "--gtk-app-id", "com.zentu.app", "--title", "bundle"},
     true,
     "Other",
     "bundle"},
    {"NoClassSkipped", {"--no-class", "--title", "classless"}, false},
    {"NoTitleListedWithEmptyTitle", {"--class", "Untitled", "--no-title"}, true, "Untitled", ""},
    {"LegacyTitleOnly",
     {"--class", "Old", "--legacy-title", "Only WM_NAME"},
     true,
     "Old",
     "Only WM_NAME"},
    {"Latin1LegacyTitleBecomesUtf8",
     {"--class", "Old", "--legacy-title",
      "Gr\xfc\xdf"
      "e"},
     true,
     "Old",
     "Grüße"},
    {"Utf8Title", {"--class", "Intl", "--title", "Grüße ✓ 日本"}, true, "Intl", "Grüße ✓ 日本"},
    {"ExplicitNormalTypeListed",
     {"--class", "Norm", "--title", "normal", "--type", "normal"},
     true,
     "Norm",
     "normal"},
    {"DialogListed",
     {"--class", "Dlg", "--title", "dialog", "--type", "dialog"},
     true,
     "Dlg",
     "dialog"},
    {"UtilityListed",
     {"--class", "Util", "--title", "utility", "--type", "utility"},
     true,
     "Util",
     "utility"},
    {"AboveListed", {"--class", "Top", "--title", "above", "--above"}, true, "Top", "above"},
    {"DockSkipped", {"--class", "Panel", "--type", "dock"}, false},
    {"DesktopSkipped", {"--class", "Desk", "--type", "desktop"}, false},
    {"MenuSkipped", {"--class", "Menu", "--type", "menu"}, false},
    {"TooltipSkipped", {"--class", "Tip", "--type", "tooltip"}, false},
    {"NotificationSkipped", {"--class", "Note", "--type", "notification"}, false},
};

// Sizes and positions the window manager would change (frames widen, placement moves).
const std::vector<WindowCase> geometryCases = {
    {"Width100Skipped", {"--class", "Narrow"}, false, "", "", {40, 30, 100, 400}},
    {"Width101Listed",
     {"--class", "Narrow", "--title", "n"},
     true,
     "Narrow",
     "n",
     {40, 30, 101, 400}},
    {"Height100Skipped", {"--class", "Flat"}, false, "", "", {40, 30, 400, 100}},
    {"Height101Listed", {"--class", "Flat", "--title", "f"}, true, "Flat", "f", {40, 30, 400, 101}},
    {"PartlyLeftOfScreenHasNegativeX",
     {"--class", "Left", "--title", "l"},
     true,
     "Left",
     "l",
     {-60, 30, 300, 200}},
    {"OverrideRedirectSkipped", {"--class", "Popup", "--override-redirect"}, false},
};

// The parameter pairs a manager with a case, so the same table can run with and without a window
// manager.
class WindowListMembership : public testing::TestWithParam<std::tuple<Manager, WindowCase>> {};

TEST_P(WindowListMembership, ListsExactlyTheQualifyingWindow) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const auto& [manager, c] = GetParam();
    auto& xvfb = serverFor(manager);
    // Lives to the end of the test, so the window is still open when the list is taken and when
    // its rectangle is asked for below.
    test::TestWindow window(xvfb.display(), withGeometry(c.geometry, c.options));

    const json list = listWindows(xvfb.display());
    if (!c.listed) {
        // The window is the only one the test opened, so leaving it out means an empty array,
        // under openbox as well.
        EXPECT_EQ(list, json::array()) << "window should be left out";
        return;
    }
    // Fatal, because indexing a const json array past its end is undefined.
    ASSERT_EQ(list.size(), 1u) << list.dump();
    const json& entry = list[0];
    EXPECT_EQ(entry.value("name", "?"), c.name);
    EXPECT_EQ(entry.value("title", "?"), c.title);
    // The client's own X id, not its frame's: what a host passes back to capture the window.
    EXPECT_EQ(entry.value("id", "?"), std::to_string(window.id()));
    if (manager == Manager::none) {
        EXPECT_EQ(boundsOf(entry), c.geometry) << entry.dump();
    } else {
        // Openbox may place the client elsewhere than asked, so its real rectangle comes from the
        // X server, and the listed bounds need only contain it.
        const auto client = test::XConnection(xvfb.display()).windowRect(window.id());
        ASSERT_TRUE(client);
        EXPECT_TRUE(boundsOf(entry).contains(*client))
            << entry.dump() << " does not hold the client at " << client->x << "," << client->y;
    }
}

// Gives names such as NoWm_DockSkipped and Openbox_DockSkipped; the prefix keeps the two runs of
// one case apart, as gtest refuses duplicate names.
std::string caseName(const testing::TestParamInfo<std::tuple<Manager, WindowCase>>& info) {
    return std::string(std::get<0>(info.param) == Manager::none ? "NoWm_" : "Openbox_") +
           std::get<1>(info.param).label;
}

INSTANTIATE_TEST_SUITE_P(Membership, WindowListMembership,
                         testing::Combine(testing::Values(Manager::none, Manager::openbox),
                                          testing::ValuesIn(membershipCases)),
                         caseName);
// Without a manager only: the listed bounds include the frame, so a client 100 wide could pass the
// limit under openbox. The cases set that limit between 100, skipped, and 101, listed, for each
// side with the other at 400.
INSTANTIATE_TEST_SUITE_P(Geometry, WindowListMembership,
                         testing::Combine(testing::Values(Manager::none),
                                          testing::ValuesIn(geometryCases)),
                         caseName);

class WindowListOrder : public testing::TestWithParam<Manager> {};

TEST_P(WindowListOrder, EmptyArrayWhenNoWindowIsOpen) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    // Goes round listWindows to compare the exact bytes, which parsing would not show.
    const auto run = runCapture(serverFor(GetParam()).display(), {"--windowlist"});
    EXPECT_EQ(run.status, test::exitCode(0));
    EXPECT_EQ(run.out, "[]\n");
    EXPECT_EQ(run.err, "");
}

TEST_P(WindowListOrder, LaterMappedWindowComesFirst) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const auto& display = serverFor(GetParam()).display();
    test::TestWindow first(display,
                           {"--geometry", "300x200+50+50", "--class", "A", "--title", "first"});
    test::TestWindow second(display,
                            {"--geometry", "300x200+120+90", "--class", "B", "--title", "second"});
    // Mapped last and so on top; the list is expected in the reverse of the order of declaration.
    test::TestWindow third(display,
                           {"--geometry", "300x200+190+130", "--class", "C", "--title", "third"});
    EXPECT_EQ(titlesOf(listWindows(display)),
              (std::vector<std::string>{"third", "second", "first"}));
}

TEST_P(WindowListOrder, SkippedWindowsDoNotDisturbTheOthers) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const auto& display = serverFor(GetParam()).display();
    test::TestWindow listed(display,
                            {"--geometry", "300x200+50+50", "--class", "A", "--title", "a"});
    test::TestWindow host(display,
                          {"--geometry", "300x200+80+80", "--class", "Zentu", "--title", "host"});
    // At 600 by 150 it is over the size limit, so its type is what keeps it out. With the host
    // window it lies between the two listed ones in mapping order.
    test::TestWindow dock(display,
                          {"--geometry", "600x150+0+0", "--class", "Dock", "--type", "dock"});
    test::TestWindow alsoListed(display,
                                {"--geometry", "300x200+300+300", "--class", "B", "--title", "b"});
    EXPECT_EQ(titlesOf(listWindows(display)), (std::vector<std::string>{"b", "a"}));
}

TEST_P(WindowListOrder, UnmappedWindowIsNotListed) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const auto& display = serverFor(GetParam()).display();
    test::TestWindow shown(display,
                           {"--geometry", "300x200+50+50", "--class", "A", "--title", "shown"});
    test::TestWindow hidden(display,
                            {"--geometry", "300x200+120+90", "--class", "B", "--title", "hidden"});
    // Mapped later, this window would head the list if it were still shown; without a successful
    // unmap the check below would mean nothing.
    ASSERT_TRUE(hidden.hide());
    EXPECT_EQ(titlesOf(listWindows(display)), (std::vector<std::string>{"shown"}));
}

INSTANTIATE_TEST_SUITE_P(Managers, WindowListOrder,
                         testing::Values(Manager::none, Manager::openbox), [](const auto& info) {
                             return std::string(info.param == Manager::none ? "NoWm" : "Openbox");
                         });

// A window manager keeps "above" windows over ordinary ones, whatever the mapping order.
TEST(WindowListUnderOpenbox, AboveWindowComesBeforeLaterOrdinaryWindow) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const auto& display = serverFor(Manager::openbox).display();
    // Mapped first, so by mapping order alone it would come second, as in
    // LaterMappedWindowComesFirst.
    test::TestWindow above(
        display, {"--geometry", "300x200+50+50", "--class", "A", "--title", "above", "--above"});
    test::TestWindow ordinary(
        display, {"--geometry", "300x200+120+90", "--class", "B", "--title", "ordinary"});
    EXPECT_EQ(titlesOf(listWindows(display)), (std::vector<std::string>{"above", "ordinary"}));
}

// Several X screens: screen by screen, screen 0's windows first, each in its own root's
// coordinates.
TEST(WindowListOnTwoScreens, ScreenZeroFirstThenScreenOne) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    // A server of its own, since this needs two screens; no window manager is started on it, so
    // the bounds below can be compared exactly.
    test::XvfbServer xvfb({"800x600x24", "640x480x24"});
    test::TestWindow onScreenOne(xvfb.display(), {"--screen", "1", "--geometry", "200x150+30+40",
                                                  "--class", "One", "--title", "one"});
    test::TestWindow onScreenZero(
        xvfb.display(), {"--geometry", "220x160+10+20", "--class", "Zero", "--title", "zero"});
    const json list = listWindows(xvfb.display());
    // Fatal, so that both entries are known to exist before they are indexed.
    ASSERT_EQ(titlesOf(list), (std::vector<std::string>{"zero", "one"}));
    EXPECT_EQ(boundsOf(list[0]), (test::RootRect{10, 20, 220, 160}));
    EXPECT_EQ(boundsOf(list[1]), (test::RootRect{30, 40, 200, 150}));
}

// xterm writes a title Latin-1 cannot hold as COMPOUND_TEXT in WM_NAME and sets no _NET_WM_NAME.
TEST(WindowListTitles, XtermTitleInCompoundTextIsDecoded) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const std::string xterm = test::installedProgram("xterm");
    ASSERT_FALSE(xterm.empty()) << "xterm is not installed (scripts/install-deps.sh installs it)";
    test::XvfbServer xvfb;
    test::ProcessOptions options;
    // The sleep keeps the terminal open for 120 s, well past the 30 s the loop below may wait.
    options.argv = {xterm, "-geometry", "40x10+0+0", "-T", "Check ✓ mark", "-e", "sleep", "120"};
    // The title is passed as UTF-8 bytes, so xterm needs a UTF-8 locale to read the check mark as
    // one character.
    options.environment = {{"DISPLAY", xvfb.display()}, {"LC_ALL", "C.UTF-8"}};
    options.stdoutMode = test::StreamMode::discard;
    options.stderrMode = test::StreamMode::discard;
    // Declared after the server and so destroyed before it.
    test::Process terminal(options);
    // The window is listed once xterm has mapped it.
    json listed;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // A default-built json is null, which serves as "not found yet". Each round runs the full
    // checks of listWindows; the empty array printed before xterm is mapped passes them.
    while (listed.is_null() && std::chrono::steady_clock::now() < deadline) {
        for (const json& entry : listWindows(xvfb.display())) {
            if (entry.at("name") == "XTerm") {
                listed = entry;
            }
        }
        if (listed.is_null()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // Fatal, because at("title") on a null value would throw.
    ASSERT_FALSE(listed.is_null()) << "xterm's window was not listed within 30 s";
    EXPECT_EQ(listed.at("title"), "Check ✓ mark");
}

} // namespace
} // namespace zentu::e2e
