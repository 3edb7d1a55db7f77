/*
 * Derives an application, a stacking layer and desktop membership from property values the caller
 * has already read. It sends no requests and keeps no state, so the same input gives the same
 * answer. An atom equal to XCB_ATOM_NONE is barred from matching.
 */
#include "capture/x11/window_classification.h"

#include <algorithm>

namespace zentu::x11 {

std::optional<Application>
applicationOf(const std::optional<std::pair<std::string, std::string>>& wmClassInstanceAndClass,
              const std::optional<std::string>& gtkApplicationId) {
    // A GTK id alone is not enough, because the application name can come only from WM_CLASS.
    if (!wmClassInstanceAndClass) {
        return std::nullopt;
    }
    Application application;
    application.applicationName = wmClassInstanceAndClass->second;
    // An empty id counts as unset. For WM_CLASS ("edit", "Editor") the identifier is "edit"; with
    // the id "org.example.Edit" it is that id, and the name stays "Editor".
    application.bundleIdentifier = gtkApplicationId && !gtkApplicationId->empty()
                                       ? *gtkApplicationId
                                       : wmClassInstanceAndClass->first;
    return application;
}

// Searches the whole list, unlike layerOf, which stops at the first known type: for {normal,
// desktop} this returns true while layerOf gives the normal layer.
bool isDesktopWindow(const std::vector<std::uint32_t>& windowTypes, const Atoms& atoms) {
    return atoms.typeDesktop != XCB_ATOM_NONE && std::find(windowTypes.begin(), windowTypes.end(),
                                                           atoms.typeDesktop) != windowTypes.end();
}

int layerOf(const std::vector<std::uint32_t>& windowTypes, const std::vector<std::uint32_t>& states,
            bool overrideRedirect, const Atoms& atoms) {
    const std::pair<xcb_atom_t, int> typeLayers[] = {
        {atoms.typeDesktop, layer::desktop},        {atoms.typeDock, layer::dock},
        {atoms.typeMenu, layer::tornOffMenu},       {atoms.typeNotification, layer::notification},
        {atoms.typeDropdownMenu, layer::popupMenu}, {atoms.typePopupMenu, layer::popupMenu},
        {atoms.typeCombo, layer::popupMenu},        {atoms.typeTooltip, layer::tooltip},
        {atoms.typeDnd, layer::dragAndDrop},        {atoms.typeNormal, layer::normal},
        {atoms.typeDialog, layer::normal},          {atoms.typeUtility, layer::normal},
        {atoms.typeToolbar, layer::normal},         {atoms.typeSplash, layer::normal},
    };
    std::optional<int> typeLayer;
    // The list is in order of preference: the first type this program knows decides.
    for (const std::uint32_t type : windowTypes) {
        // This break leaves only the table; the check after it ends the outer loop. For {unknown,
        // dock, normal} the unknown type matches nothing, dock sets 20 and normal is never looked
        // at.
        for (const auto& [atom, value] : typeLayers) {
            if (atom != XCB_ATOM_NONE && atom == type) {
                typeLayer = value;
                break;
            }
        }
        if (typeLayer) {
            break;
        }
    }
    if (!typeLayer) {
        // A window that bypasses the window manager without saying what it is: a menu or a
        // popup, never an ordinary application window.
        typeLayer = overrideRedirect ? layer::popupMenu : layer::normal;
    }
    const bool above = atoms.stateAbove != XCB_ATOM_NONE &&
                       std::find(states.begin(), states.end(), atoms.stateAbove) != states.end();
    // Only the normal layer is raised: a dialog with the above state becomes 3, while a dock with
    // it stays at 20.
    if (*typeLayer == layer::normal && above) {
        return layer::above;
    }
    return *typeLayer;
}

bool isOnCurrentDesktop(std::optional<std::uint32_t> windowDesktop,
                        std::optional<std::uint32_t> currentDesktop) {
    if (!windowDesktop || !currentDesktop) {
        return true;
    }
    return *windowDesktop == allDesktops || *windowDesktop == *currentDesktop;
}

} // namespace zentu::x11
