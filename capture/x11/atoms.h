#pragma once

// The atoms (interned property and type names) the window and display code reads.

#include <array>
#include <cstddef>
#include <xcb/xcb.h>

namespace zentu::x11 {

// Interned once per connection; XCB_ATOM_NONE for any name the server could not intern.
struct Atoms {
    xcb_atom_t utf8String = XCB_ATOM_NONE;
    xcb_atom_t compoundText = XCB_ATOM_NONE;
    xcb_atom_t wmState = XCB_ATOM_NONE;
    xcb_atom_t gtkApplicationId = XCB_ATOM_NONE;
    xcb_atom_t netWmName = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowType = XCB_ATOM_NONE;
    xcb_atom_t netWmState = XCB_ATOM_NONE;
    xcb_atom_t netWmDesktop = XCB_ATOM_NONE;
    xcb_atom_t netCurrentDesktop = XCB_ATOM_NONE;
    xcb_atom_t netClientListStacking = XCB_ATOM_NONE;
    xcb_atom_t netSupportingWmCheck = XCB_ATOM_NONE;
    xcb_atom_t rootPixmapId = XCB_ATOM_NONE;
    xcb_atom_t stateAbove = XCB_ATOM_NONE;
    xcb_atom_t stateBelow = XCB_ATOM_NONE;
    xcb_atom_t typeDesktop = XCB_ATOM_NONE;
    xcb_atom_t typeDock = XCB_ATOM_NONE;
    xcb_atom_t typeToolbar = XCB_ATOM_NONE;
    xcb_atom_t typeMenu = XCB_ATOM_NONE;
    xcb_atom_t typeUtility = XCB_ATOM_NONE;
    xcb_atom_t typeSplash = XCB_ATOM_NONE;
    xcb_atom_t typeDialog = XCB_ATOM_NONE;
    xcb_atom_t typeDropdownMenu = XCB_ATOM_NONE;
    xcb_atom_t typePopupMenu = XCB_ATOM_NONE;
    xcb_atom_t typeTooltip = XCB_ATOM_NONE;
    xcb_atom_t typeNotification = XCB_ATOM_NONE;
    xcb_atom_t typeCombo = XCB_ATOM_NONE;
    xcb_atom_t typeDnd = XCB_ATOM_NONE;
    xcb_atom_t typeNormal = XCB_ATOM_NONE;
};

// How many atoms Atoms holds.
inline constexpr std::size_t atomCount = 28;

// The InternAtom requests for every atom, sent and not yet awaited.
struct AtomRequests {
    std::array<xcb_intern_atom_cookie_t, atomCount> cookies;
};

// Sends the requests, so their round trip can overlap others'.
AtomRequests requestAtoms(xcb_connection_t* connection);

// Waits for the replies; an atom the server did not answer for stays XCB_NONE.
Atoms takeAtoms(xcb_connection_t* connection, const AtomRequests& requests);

// Interns every atom with one round trip.
Atoms internAtoms(xcb_connection_t* connection);

} // namespace zentu::x11
