// Client windows of a real X server: which are listed, in which order, with which fields.

#include "capture/x11/window_classification.h"
#include "x11_fixture.h"

namespace zentu::x11::testing {
namespace {

using WindowTest = X11Test;

// Keeps the order, so comparing the result checks both which windows are listed and how they are
// stacked.
std::vector<std::uint32_t> idsOf(const std::vector<Window>& windows) {
    std::vector<std::uint32_t> ids;
    for (const Window& window : windows) {
        ids.push_back(window.id);
    }
    return ids;
}

ShareableContent contentOf(Platform& platform) {
    ContentReply reply = platform.shareableContent();
    EXPECT_FALSE(reply.error);
    // On failure the tests get empty content; they compare the ids with ASSERT_EQ before indexing
    // into the windows.
    return reply.content.value_or(ShareableContent{});
}

// Sets only the class, leaving position, size and the other fields at the recipe's defaults for
// the caller to change.
WindowRecipe classed(std::string instance, std::string className) {
    WindowRecipe recipe;
    recipe.wmClass = std::make_pair(std::move(instance), std::move(className));
    return recipe;
}

TEST_F(WindowTest, WithoutWindowManagerRootChildrenAreListedWithTheirFields) {
    startServer();
    // This window has a border and both kinds of title, so the checks show that the border counts
    // towards the bounds and that _NET_WM_NAME wins over WM_NAME.
    WindowRecipe alphaSpec = classed("alpha", "Alpha");
    alphaSpec.x = 10;
    alphaSpec.y = 20;
    alphaSpec.width = 300;
    alphaSpec.height = 200;
    alphaSpec.border = 2;
    alphaSpec.netWmName = "Ålpha ✓";
    alphaSpec.wmName = "fallback";
    const xcb_window_t alpha = client->createWindow(alphaSpec);

    WindowRecipe betaSpec = classed("beta", "Beta");
    // In Latin-1 é is the single byte E9; the expected title holds its UTF-8 form, C3 A9.
    betaSpec.wmName = "B\xe9ta"; // Latin-1
    // The GTK id takes the place of the instance name "beta" as the application's second field.
    betaSpec.gtkApplicationId = "org.example.Beta";
    const xcb_window_t beta = client->createWindow(betaSpec);

    WindowRecipe noClassSpec;
    // WM_STATE alone is enough to count as a client, even without a class.
    noClassSpec.wmState = true;
    const xcb_window_t noClass = client->createWindow(noClassSpec);

    client->createWindow(WindowRecipe{}); // neither WM_STATE nor WM_CLASS: not a client

    WindowRecipe menuSpec = classed("menu", "Menus");
    // An override-redirect window has no WM_STATE here; its class is what gets it listed.
    menuSpec.overrideRedirect = true;
    const xcb_window_t menu = client->createWindow(menuSpec);

    WindowRecipe bareOverride;
    bareOverride.overrideRedirect = true;
    client->createWindow(bareOverride); // no WM_CLASS: not listed

    WindowRecipe hiddenSpec = classed("hidden", "Hidden");
    hiddenSpec.wmState = true;
    // Never mapped, but WM_STATE still marks it as a client: it is listed with onScreen false and
    // missing from the on-screen list.
    hiddenSpec.mapped = false;
    const xcb_window_t hidden = client->createWindow(hiddenSpec);

    WindowRecipe dockSpec = classed("panel", "Panel");
    dockSpec.types = {"DOCK"};
    const xcb_window_t dock = client->createWindow(dockSpec);

    WindowRecipe aboveSpec = classed("sticky", "Sticky");
    aboveSpec.types = {"NORMAL"};
    aboveSpec.states = {"ABOVE"};
    const xcb_window_t above = client->createWindow(aboveSpec);

    WindowRecipe desktopSpec = classed("desk", "Desk");
    desktopSpec.types = {"DESKTOP"};
    const xcb_window_t desktop = client->createWindow(desktopSpec);

    const ShareableContent content = contentOf(*platform);
    // Creation order is the stacking order from bottom to top, and the content keeps it. The
    // assertion is fatal because the checks below index up to windows[7].
    ASSERT_EQ(idsOf(content.windows), (std::vector<std::uint32_t>{alpha, beta, noClass, menu,
                                                                  hidden, dock, above, desktop}));
    const Window& alphaWindow = content.windows[0];
    EXPECT_EQ(alphaWindow.owningApplication, (Application{"Alpha", "alpha"}));
    EXPECT_EQ(alphaWindow.title, "Ålpha ✓");
    EXPECT_EQ(
        (std::vector<int>{alphaWindow.x, alphaWindow.y, alphaWindow.width, alphaWindow.height}),
        (std::vector<int>{10, 20, 304, 204}));
    EXPECT_EQ(alphaWindow.layer, 0);
    EXPECT_TRUE(alphaWindow.onScreen);
    EXPECT_EQ(content.windows[1].owningApplication, (Application{"Beta", "org.example.Beta"}));
    EXPECT_EQ(content.windows[1].title, "B\xc3\xa9ta");
    // No WM_CLASS means no application, so this window also adds nothing to the list of
    // applications.
    EXPECT_FALSE(content.windows[2].owningApplication);
    EXPECT_EQ(content.windows[2].title, "");
    EXPECT_EQ(content.windows[3].layer, layer::popupMenu);
    EXPECT_FALSE(content.windows[4].onScreen);
    EXPECT_EQ(content.windows[5].layer, layer::dock);
    EXPECT_EQ(content.windows[6].layer, layer::above);
    EXPECT_EQ(content.windows[7].layer, layer::desktop);

    std::vector<std::string> names;
    for (const Application& application : content.applications) {
        names.push_back(application.applicationName);
    }
    // Applications follow the order of their windows; seven names come from eight windows because
    // one has no class.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta", "Menus", "Hidden", "Panel",
                                               "Sticky", "Desk"}));

    // The window list: on screen, no desktop window, front to back.
    const std::vector<WindowListEntry> list = platform->onScreenWindowList();
    std::vector<std::optional<std::string>> owners;
    for (const WindowListEntry& entry : list) {
        owners.push_back(entry.ownerName);
    }
    // The reverse of the content's order, without the hidden window and the desktop. The nullopt
    // is the window without a class. Several of these windows share the default position and size,
    // so being covered does not remove a window from the list.
    EXPECT_EQ(owners, (std::vector<std::optional<std::string>>{"Sticky", "Panel", "Menus",
                                                               std::nullopt, "Beta", "Alpha"}));
    // The list runs front to back, so the last entry is the bottom window, alpha.
    const WindowListEntry& last = list.back();
    // These fields are optional, so their presence is asserted before they are dereferenced.
    ASSERT_TRUE(last.bounds && last.layer && last.title);
    EXPECT_EQ(*last.bounds->x, 10.0);
    EXPECT_EQ(*last.bounds->y, 20.0);
    EXPECT_EQ(*last.bounds->width, 304.0);
    EXPECT_EQ(*last.bounds->height, 204.0);
    EXPECT_EQ(*last.layer, 0);
    EXPECT_EQ(*last.title, "Ålpha ✓");
    // Entry 3 is the window without a class: its title is present but empty, not absent.
    EXPECT_EQ(*list[3].title, "");
}

TEST_F(WindowTest, FramesResolveToTheirClientsAndGiveTheFrameBounds) {
    startServer();
    // The frame has neither WM_STATE nor a class, so it is not a client itself; its geometry only
    // supplies the client's bounds.
    WindowRecipe frameSpec;
    frameSpec.x = 100;
    frameSpec.y = 50;
    frameSpec.width = 400;
    frameSpec.height = 300;
    frameSpec.border = 1;
    const xcb_window_t frame = client->createWindow(frameSpec);
    WindowRecipe wrapperSpec;
    // An extra level between frame and client, so looking only at the frame's direct children
    // would not find the client.
    wrapperSpec.parent = frame;
    wrapperSpec.y = 20;
    wrapperSpec.width = 400;
    wrapperSpec.height = 280;
    const xcb_window_t wrapper = client->createWindow(wrapperSpec);
    WindowRecipe clientSpec = classed("editor", "Editor");
    clientSpec.parent = wrapper;
    clientSpec.wmState = true;
    clientSpec.netWmName = "notes.txt";
    const xcb_window_t clientWindow = client->createWindow(clientSpec);

    const ShareableContent content = contentOf(*platform);
    // One entry for the whole tree, carrying the client's id and not the frame's.
    ASSERT_EQ(idsOf(content.windows), (std::vector<std::uint32_t>{clientWindow}));
    const Window& window = content.windows[0];
    // The frame's outer size with its border of 1: 400 + 2 and 300 + 2. The client's own 200x150
    // plays no part.
    EXPECT_EQ((std::vector<int>{window.x, window.y, window.width, window.height}),
              (std::vector<int>{100, 50, 402, 302}));
    EXPECT_EQ(window.title, "notes.txt");
    EXPECT_TRUE(window.onScreen);
}

// Stands in for a window manager by writing its root properties directly. A test calls
// announceWindowManager() and makeClients() before asking for the content.
class EwmhWindowTest : public X11Test {
  protected:
    // Plays the part of a window manager: a check window naming itself, and the root naming it.
    void announceWindowManager(bool alive) {
        WindowRecipe checkSpec;
        // Unmapped and without class or WM_STATE, so the check window does not count as a client.
        checkSpec.mapped = false;
        const xcb_window_t check = client->createWindow(checkSpec);
        if (alive) {
            // The check window naming itself is what proves the manager is alive. When `alive` is
            // false only the root's property below exists, as if left behind by a manager that has
            // gone.
            client->setCardinals(check, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, {check});
        }
        client->setCardinals(client->root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, {check});
    }

    void makeClients() {
        WindowRecipe recipe = classed("one", "One");
        // Desktop 0, while the current desktop is set to 1 below: a mapped window that is still
        // not on screen.
        recipe.desktop = 0;
        one = client->createWindow(recipe);
        recipe = classed("two", "Two");
        two = client->createWindow(recipe);
        recipe = classed("three", "Three");
        recipe.desktop = allDesktops;
        three = client->createWindow(recipe);
        recipe = classed("popup", "Popup");
        recipe.overrideRedirect = true;
        popup = client->createWindow(recipe); // never in a window manager's list
        // Differs from the creation order and omits `two`, so the resulting ids reveal whether
        // this list or the window tree was used.
        client->setCardinals(client->root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW,
                             {three, one});
        client->setCardinals(client->root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, {1});
        // setCardinals() does not wait, so without this the platform's own connection could read
        // the root before these properties arrive.
        client->sync();
    }

    xcb_window_t one = XCB_NONE, two = XCB_NONE, three = XCB_NONE, popup = XCB_NONE;
};

TEST_F(EwmhWindowTest, LiveWindowManagerListDecidesClientsOrderAndDesktops) {
    startServer();
    announceWindowManager(true);
    makeClients();
    const ShareableContent content = contentOf(*platform);
    // The manager's list comes first in its own order, then the override-redirect popup on top.
    // `two` is absent although it is mapped and has a class.
    EXPECT_EQ(idsOf(content.windows), (std::vector<std::uint32_t>{three, one, popup}));
    ASSERT_EQ(content.windows.size(), 3u);
    EXPECT_TRUE(content.windows[0].onScreen);  // on all desktops
    EXPECT_FALSE(content.windows[1].onScreen); // on desktop 0 while 1 is shown
    const std::vector<WindowListEntry> list = platform->onScreenWindowList();
    // Front to back: the popup, then `three`. `one` drops out because its desktop is not the
    // current one.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].ownerName, "Popup");
    EXPECT_EQ(list[1].ownerName, "Three");
}

TEST_F(EwmhWindowTest, StaleWindowManagerCheckFallsBackToTheWindowTree) {
    startServer();
    announceWindowManager(false);
    makeClients();
    // The client list is still set on the root but is ignored: all four windows appear in creation
    // order, including `two`.
    EXPECT_EQ(idsOf(contentOf(*platform).windows),
              (std::vector<std::uint32_t>{one, two, three, popup}));
}

TEST_F(WindowTest, WindowsOfEveryScreenAreListed) {
    startServer({"640x480x24", "640x480x24"});
    WindowRecipe first = classed("first", "First");
    const xcb_window_t onFirst = client->createWindow(first);
    WindowRecipe second = classed("second", "Second");
    // `first` keeps the default screen 0, so each screen's root has exactly one client.
    second.screen = 1;
    const xcb_window_t onSecond = client->createWindow(second);
    const ShareableContent content = contentOf(*platform);
    // Windows come grouped by screen in screen order, and each one records the screen it was found
    // on.
    ASSERT_EQ(idsOf(content.windows), (std::vector<std::uint32_t>{onFirst, onSecond}));
    EXPECT_EQ(content.windows[0].screen, 0);
    EXPECT_EQ(content.windows[1].screen, 1);
}

} // namespace
} // namespace zentu::x11::testing
