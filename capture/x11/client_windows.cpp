#include "capture/x11/client_windows.h"

#include "capture/x11/properties.h"
#include "capture/x11/window_classification.h"
#include "capture/x11/window_tree.h"
#include "capture/x11/xcb_reply.h"

#include <unordered_map>
#include <unordered_set>

namespace zentu::x11 {

namespace {

using PropertyReply = XcbPtr<xcb_get_property_reply_t>;

// Property lengths are asked in 32-bit units: 1 KiB of WM_CLASS, 4 KiB of title and 64 atoms of
// type or state are beyond any real window's.
constexpr std::uint32_t shortPropertyLongs = 256;
constexpr std::uint32_t titleLongs = 1024;
constexpr std::uint32_t listLongs = 64;
// A client sits at most this many levels below its frame when found through WM_STATE.
constexpr int maxClientSearchDepth = 3;
// At most this many windows are read from a window manager's stacking list.
constexpr std::uint32_t maxStackingLongs = 65536;

xcb_get_property_cookie_t askProperty(xcb_connection_t* connection, xcb_window_t window,
                                      xcb_atom_t property, std::uint32_t longs) {
    return xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, longs);
}

PropertyReply takeProperty(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    return replyOrNull(connection, xcb_get_property_reply, cookie);
}

// True when the property exists. A window with WM_STATE is one the window manager treats as a
// client (ICCCM).
bool hasProperty(const PropertyReply& reply) {
    return reply && reply->type != XCB_ATOM_NONE;
}

// The clients a live EWMH window manager lists, bottom to top; none when no such manager runs.
// _NET_SUPPORTING_WM_CHECK on the root names a window that must carry the same property
// pointing at itself; a stale value left by a manager that exited fails that test.
std::optional<std::vector<xcb_window_t>> ewmhStacking(const Connection& connection,
                                                      const PropertyReply& checkReply,
                                                      const PropertyReply& stackingReply) {
    xcb_connection_t* c = connection.get();
    const std::vector<std::uint32_t> check = propertyValues(checkReply.get(), XCB_ATOM_WINDOW);
    if (check.empty() || check[0] == XCB_NONE) {
        return std::nullopt;
    }
    const PropertyReply selfCheck =
        takeProperty(c, askProperty(c, check[0], connection.atoms().netSupportingWmCheck, 1));
    const std::vector<std::uint32_t> self = propertyValues(selfCheck.get(), XCB_ATOM_WINDOW);
    if (self.empty() || self[0] != check[0]) {
        return std::nullopt;
    }
    if (!stackingReply || stackingReply->type == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    const std::vector<std::uint32_t> clients = propertyValues(stackingReply.get(), XCB_ATOM_WINDOW);
    return std::vector<xcb_window_t>(clients.begin(), clients.end());
}

// The nearest descendant of each frame that carries WM_STATE, searched level by level, one round
// trip per level for all frames together. XCB_NONE where none is found.
std::vector<xcb_window_t> clientsBelowFrames(const Connection& connection,
                                             const std::vector<xcb_window_t>& frames) {
    xcb_connection_t* c = connection.get();
    std::vector<xcb_window_t> found(frames.size(), XCB_NONE);
    // (frame index, window) pairs still to look beneath.
    std::vector<std::pair<std::size_t, xcb_window_t>> level;
    for (std::size_t index = 0; index < frames.size(); ++index) {
        level.emplace_back(index, frames[index]);
    }
    for (int depth = 0; depth < maxClientSearchDepth && !level.empty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> treeCookies;
        for (const auto& entry : level) {
            treeCookies.push_back(xcb_query_tree(c, entry.second));
        }
        std::vector<std::pair<std::size_t, xcb_window_t>> children;
        for (std::size_t slot = 0; slot < level.size(); ++slot) {
            auto reply = replyOrNull(c, xcb_query_tree_reply, treeCookies[slot]);
            if (!reply) {
                continue;
            }
            const xcb_window_t* data = xcb_query_tree_children(reply.get());
            const int count = xcb_query_tree_children_length(reply.get());
            for (int child = 0; child < count; ++child) {
                children.emplace_back(level[slot].first, data[child]);
            }
        }
        std::vector<xcb_get_property_cookie_t> stateCookies;
        for (const auto& entry : children) {
            stateCookies.push_back(askProperty(c, entry.second, connection.atoms().wmState, 1));
        }
        std::vector<std::pair<std::size_t, xcb_window_t>> next;
        for (std::size_t slot = 0; slot < children.size(); ++slot) {
            const PropertyReply state = takeProperty(c, stateCookies[slot]);
            const std::size_t frameIndex = children[slot].first;
            if (found[frameIndex] != XCB_NONE) {
                continue;
            }
            if (hasProperty(state)) {
                found[frameIndex] = children[slot].second;
            } else {
                next.push_back(children[slot]);
            }
        }
        std::erase_if(next, [&](const auto& entry) { return found[entry.first] != XCB_NONE; });
        level = std::move(next);
    }
    return found;
}

struct Candidate {
    xcb_window_t client;
    xcb_window_t frame;
    // Listed only if it turns out to have WM_CLASS (a root child standing for itself).
    bool needsClass;
};

// Clients found from the root's children when no EWMH window manager keeps a list.
std::vector<Candidate> candidatesFromTree(const Connection& connection,
                                          const std::vector<xcb_window_t>& topLevels) {
    xcb_connection_t* c = connection.get();
    std::vector<xcb_get_property_cookie_t> stateCookies;
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
    for (const xcb_window_t window : topLevels) {
        stateCookies.push_back(askProperty(c, window, connection.atoms().wmState, 1));
        attributeCookies.push_back(xcb_get_window_attributes(c, window));
    }
    std::vector<Candidate> candidates;
    std::vector<std::size_t> framesToSearch;
    for (std::size_t index = 0; index < topLevels.size(); ++index) {
        const PropertyReply state = takeProperty(c, stateCookies[index]);
        auto attributes = replyOrNull(c, xcb_get_window_attributes_reply, attributeCookies[index]);
        // InputOnly windows draw nothing; a window that is gone has no attributes.
        if (!attributes || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) {
            continue;
        }
        if (hasProperty(state)) {
            candidates.push_back({topLevels[index], topLevels[index], false});
        } else {
            framesToSearch.push_back(candidates.size());
            candidates.push_back({XCB_NONE, topLevels[index], true});
        }
    }
    std::vector<xcb_window_t> frames;
    for (const std::size_t slot : framesToSearch) {
        frames.push_back(candidates[slot].frame);
    }
    const std::vector<xcb_window_t> clients = clientsBelowFrames(connection, frames);
    for (std::size_t index = 0; index < framesToSearch.size(); ++index) {
        Candidate& candidate = candidates[framesToSearch[index]];
        if (clients[index] != XCB_NONE) {
            candidate.client = clients[index];
            candidate.needsClass = false;
        } else {
            candidate.client = candidate.frame;
        }
    }
    return candidates;
}

// Clients from a window manager's stacking list, in its order, with the override-redirect children
// of the root (menus, tooltips, popups: the manager never lists them) merged in at their place in
// the root's stacking order. They count only if they have WM_CLASS.
std::vector<Candidate> candidatesFromWindowManager(const Connection& connection, xcb_window_t root,
                                                   const std::vector<xcb_window_t>& clients,
                                                   const std::vector<xcb_window_t>& topLevels) {
    xcb_connection_t* c = connection.get();
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
    for (const xcb_window_t window : topLevels) {
        attributeCookies.push_back(xcb_get_window_attributes(c, window));
    }
    const std::vector<xcb_window_t> frames = topLevelAncestors(c, root, clients);
    std::unordered_map<xcb_window_t, std::size_t> stackingIndex;
    for (std::size_t index = 0; index < topLevels.size(); ++index) {
        stackingIndex[topLevels[index]] = index;
    }
    // Override-redirect windows, bottom to top, with their place in the root's stacking order.
    std::vector<std::pair<std::size_t, xcb_window_t>> overrides;
    for (std::size_t index = 0; index < topLevels.size(); ++index) {
        auto attributes = replyOrNull(c, xcb_get_window_attributes_reply, attributeCookies[index]);
        if (attributes && attributes->override_redirect &&
            attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT) {
            overrides.emplace_back(index, topLevels[index]);
        }
    }
    std::vector<Candidate> candidates;
    std::size_t nextOverride = 0;
    for (std::size_t index = 0; index < clients.size(); ++index) {
        if (frames[index] == XCB_NONE) {
            continue;
        }
        const auto place = stackingIndex.find(frames[index]);
        while (place != stackingIndex.end() && nextOverride < overrides.size() &&
               overrides[nextOverride].first < place->second) {
            candidates.push_back(
                {overrides[nextOverride].second, overrides[nextOverride].second, true});
            ++nextOverride;
        }
        candidates.push_back({clients[index], frames[index], false});
    }
    for (; nextOverride < overrides.size(); ++nextOverride) {
        candidates.push_back(
            {overrides[nextOverride].second, overrides[nextOverride].second, true});
    }
    return candidates;
}

// Everything read about one candidate in the batch round trip.
// The first value of a CARDINAL property, none when it is unset or of another type.
std::optional<std::uint32_t> firstCardinal(const PropertyReply& reply) {
    const std::vector<std::uint32_t> values = propertyValues(reply.get(), XCB_ATOM_CARDINAL);
    return values.empty() ? std::nullopt : std::optional<std::uint32_t>(values[0]);
}

// What the root tells about its clients: the windows that may be clients, and the desktop shown.
struct RootSurvey {
    std::vector<Candidate> candidates;
    std::optional<std::uint32_t> currentDesktop;
};

// Reads the root's window manager properties and children (all asked before any is awaited) and
// finds the candidates: the window manager's stacking list where one is kept, else the tree.
RootSurvey surveyRoot(const Connection& connection, xcb_window_t root) {
    xcb_connection_t* c = connection.get();
    const Atoms& atoms = connection.atoms();
    const auto checkCookie = askProperty(c, root, atoms.netSupportingWmCheck, 1);
    const auto stackingCookie = askProperty(c, root, atoms.netClientListStacking, maxStackingLongs);
    const auto currentDesktopCookie = askProperty(c, root, atoms.netCurrentDesktop, 1);
    const auto treeCookie = xcb_query_tree(c, root);
    const PropertyReply checkReply = takeProperty(c, checkCookie);
    const PropertyReply stackingReply = takeProperty(c, stackingCookie);
    const PropertyReply currentDesktopReply = takeProperty(c, currentDesktopCookie);
    std::vector<xcb_window_t> topLevels;
    if (auto tree = replyOrNull(c, xcb_query_tree_reply, treeCookie)) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        topLevels.assign(children, children + xcb_query_tree_children_length(tree.get()));
    }

    RootSurvey survey;
    survey.currentDesktop = firstCardinal(currentDesktopReply);
    if (auto clients = ewmhStacking(connection, checkReply, stackingReply)) {
        survey.candidates = candidatesFromWindowManager(connection, root, *clients, topLevels);
    } else {
        survey.candidates = candidatesFromTree(connection, topLevels);
    }
    return survey;
}

// The requests for what the list says about one candidate, sent and not yet awaited.
struct PendingReads {
    xcb_get_property_cookie_t wmClass, gtkApplicationId, netWmName, wmName, windowType, state,
        desktop;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
};

PendingReads askAboutCandidate(const Connection& connection, const Candidate& candidate) {
    xcb_connection_t* c = connection.get();
    const Atoms& atoms = connection.atoms();
    const xcb_window_t w = candidate.client;
    return {askProperty(c, w, XCB_ATOM_WM_CLASS, shortPropertyLongs),
            askProperty(c, w, atoms.gtkApplicationId, shortPropertyLongs),
            askProperty(c, w, atoms.netWmName, titleLongs),
            askProperty(c, w, XCB_ATOM_WM_NAME, titleLongs),
            askProperty(c, w, atoms.netWmWindowType, listLongs),
            askProperty(c, w, atoms.netWmState, listLongs),
            askProperty(c, w, atoms.netWmDesktop, 1),
            xcb_get_window_attributes(c, w),
            xcb_get_geometry(c, candidate.frame)};
}

// The replies to PendingReads; any of them may be missing.
struct CandidateReplies {
    PropertyReply wmClass, gtkApplicationId, netWmName, wmName, windowType, state, desktop;
    XcbPtr<xcb_get_window_attributes_reply_t> attributes;
    XcbPtr<xcb_get_geometry_reply_t> geometry;
};

CandidateReplies takeReplies(xcb_connection_t* c, const PendingReads& reads) {
    CandidateReplies replies;
    replies.wmClass = takeProperty(c, reads.wmClass);
    replies.gtkApplicationId = takeProperty(c, reads.gtkApplicationId);
    replies.netWmName = takeProperty(c, reads.netWmName);
    replies.wmName = takeProperty(c, reads.wmName);
    replies.windowType = takeProperty(c, reads.windowType);
    replies.state = takeProperty(c, reads.state);
    replies.desktop = takeProperty(c, reads.desktop);
    replies.attributes = replyOrNull(c, xcb_get_window_attributes_reply, reads.attributes);
    replies.geometry = replyOrNull(c, xcb_get_geometry_reply, reads.geometry);
    return replies;
}

// The client window a candidate's replies describe (which must hold attributes and geometry);
// none for a root child without WM_CLASS.
std::optional<ClientWindow> describeCandidate(const Connection& connection, int screen,
                                              const Candidate& candidate,
                                              const CandidateReplies& replies,
                                              std::optional<std::uint32_t> currentDesktop) {
    const Atoms& atoms = connection.atoms();
    const auto instanceAndClass = wmClassInstanceAndClass(replies.wmClass.get());
    if (candidate.needsClass && !instanceAndClass) {
        return std::nullopt;
    }
    ClientWindow window;
    window.client = candidate.client;
    window.frame = candidate.frame;
    window.screen = screen;
    window.viewable = replies.attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    window.overrideRedirect = replies.attributes->override_redirect != 0;
    const std::int64_t border = replies.geometry->border_width;
    window.bounds = {replies.geometry->x, replies.geometry->y, replies.geometry->width + 2 * border,
                     replies.geometry->height + 2 * border};
    window.application = applicationOf(
        instanceAndClass, propertyText(replies.gtkApplicationId.get(), atoms.utf8String));
    // _NET_WM_NAME first (UTF-8); WM_NAME may be STRING or, from Xlib clients such as xterm with a
    // title Latin-1 cannot hold, COMPOUND_TEXT.
    std::optional<std::string> title = propertyText(replies.netWmName.get(), atoms.utf8String);
    if (!title) {
        title = propertyText(replies.wmName.get(), atoms.utf8String, atoms.compoundText);
    }
    window.title = title.value_or(std::string());
    const std::vector<std::uint32_t> types =
        propertyValues(replies.windowType.get(), XCB_ATOM_ATOM);
    const std::vector<std::uint32_t> states = propertyValues(replies.state.get(), XCB_ATOM_ATOM);
    window.layer = layerOf(types, states, window.overrideRedirect, atoms);
    window.desktop = isDesktopWindow(types, atoms);
    window.onCurrentDesktop = isOnCurrentDesktop(firstCardinal(replies.desktop), currentDesktop);
    return window;
}

} // namespace

std::vector<ClientWindow> listClientWindows(const Connection& connection, int screen) {
    const xcb_window_t root = connection.screens().at(static_cast<std::size_t>(screen))->root;
    const RootSurvey survey = surveyRoot(connection, root);

    // Every candidate's requests go out before any reply is awaited: one round trip in all.
    std::vector<PendingReads> pending;
    pending.reserve(survey.candidates.size());
    for (const Candidate& candidate : survey.candidates) {
        pending.push_back(askAboutCandidate(connection, candidate));
    }

    std::vector<ClientWindow> windows;
    std::unordered_set<xcb_window_t> seen;
    for (std::size_t index = 0; index < survey.candidates.size(); ++index) {
        const CandidateReplies replies = takeReplies(connection.get(), pending[index]);
        const Candidate& candidate = survey.candidates[index];
        // A window that vanished between the requests, or one listed twice, is skipped.
        if (!replies.attributes || !replies.geometry || !seen.insert(candidate.client).second) {
            continue;
        }
        if (std::optional<ClientWindow> window =
                describeCandidate(connection, screen, candidate, replies, survey.currentDesktop)) {
            windows.push_back(std::move(*window));
        }
    }
    return windows;
}

std::vector<ClientWindow> listAllClientWindows(const Connection& connection) {
    std::vector<ClientWindow> all;
    for (std::size_t screen = 0; screen < connection.screens().size(); ++screen) {
        std::vector<ClientWindow> windows = listClientWindows(connection, static_cast<int>(screen));
        all.insert(all.end(), std::make_move_iterator(windows.begin()),
                   std::make_move_iterator(windows.end()));
    }
    return all;
}

} // namespace zentu::x11
