/*
 * Turns a table of X11 names into one connection's atom values in two phases: every InternAtom
 * request is sent, then the replies are stored in the members the table names. Cookies and replies
 * are matched by table index alone, so both loops must walk the same table. Cookies must be
 * redeemed on the connection that sent them, and only once.
 */
#include "capture/x11/atoms.h"

#include "capture/x11/xcb_reply.h"

#include <array>
#include <cstring>
#include <utility>

namespace zentu::x11 {

namespace {

// A new atom needs its member, its row and atomCount changed together: a missing row would leave a
// null name for strlen to read.
const std::array<std::pair<const char*, xcb_atom_t Atoms::*>, atomCount> atomNames = {{
    {"UTF8_STRING", &Atoms::utf8String},
    {"COMPOUND_TEXT", &Atoms::compoundText},
    {"WM_STATE", &Atoms::wmState},
    {"_GTK_APPLICATION_ID", &Atoms::gtkApplicationId},
    {"_NET_WM_NAME", &Atoms::netWmName},
    {"_NET_WM_WINDOW_TYPE", &Atoms::netWmWindowType},
    {"_NET_WM_STATE", &Atoms::netWmState},
    {"_NET_WM_DESKTOP", &Atoms::netWmDesktop},
    {"_NET_CURRENT_DESKTOP", &Atoms::netCurrentDesktop},
    {"_NET_CLIENT_LIST_STACKING", &Atoms::netClientListStacking},
    {"_NET_SUPPORTING_WM_CHECK", &Atoms::netSupportingWmCheck},
    {"_XROOTPMAP_ID", &Atoms::rootPixmapId},
    {"_NET_WM_STATE_ABOVE", &Atoms::stateAbove},
    {"_NET_WM_STATE_BELOW", &Atoms::stateBelow},
    {"_NET_WM_WINDOW_TYPE_DESKTOP", &Atoms::typeDesktop},
    {"_NET_WM_WINDOW_TYPE_DOCK", &Atoms::typeDock},
    {"_NET_WM_WINDOW_TYPE_TOOLBAR", &Atoms::typeToolbar},
    {"_NET_WM_WINDOW_TYPE_MENU", &Atoms::typeMenu},
    {"_NET_WM_WINDOW_TYPE_UTILITY", &Atoms::typeUtility},
    {"_NET_WM_WINDOW_TYPE_SPLASH", &Atoms::typeSplash},
    {"_NET_WM_WINDOW_TYPE_DIALOG", &Atoms::typeDialog},
    {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", &Atoms::typeDropdownMenu},
    {"_NET_WM_WINDOW_TYPE_POPUP_MENU", &Atoms::typePopupMenu},
    {"_NET_WM_WINDOW_TYPE_TOOLTIP", &Atoms::typeTooltip},
    {"_NET_WM_WINDOW_TYPE_NOTIFICATION", &Atoms::typeNotification},
    {"_NET_WM_WINDOW_TYPE_COMBO", &Atoms::typeCombo},
    {"_NET_WM_WINDOW_TYPE_DND", &Atoms::typeDnd},
    {"_NET_WM_WINDOW_TYPE_NORMAL", &Atoms::typeNormal},
}};

} // namespace

AtomRequests requestAtoms(xcb_connection_t* connection) {
    AtomRequests requests{};
    for (std::size_t index = 0; index < atomNames.size(); ++index) {
        const char* name = atomNames[index].first;
        // The 0 (only_if_exists) makes the server create a name it does not know yet, instead of
        // answering with none.
        requests.cookies[index] =
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    }
    return requests;
}

Atoms takeAtoms(xcb_connection_t* connection, const AtomRequests& requests) {
    Atoms atoms;
    for (std::size_t index = 0; index < atomNames.size(); ++index) {
        // A failed reply leaves the member at its default, and the loop still collects the rest.
        if (auto reply = replyOrNull(connection, xcb_intern_atom_reply, requests.cookies[index])) {
            atoms.*(atomNames[index].second) = reply->atom;
        }
    }
    return atoms;
}

// All 28 requests are queued before the first wait, so the names share one round trip.
Atoms internAtoms(xcb_connection_t* connection) {
    return takeAtoms(connection, requestAtoms(connection));
}

} // namespace zentu::x11
