#pragma once

// Authorising this binary with the desktop where the desktop decides by an installed entry (KDE
// Plasma's KWin): the entry names this executable's real path and the interfaces it uses, in
// the user's own applications folder, hidden from menus.

#include "capture/result.h"

#include <string>

namespace zentu {

// Writes the entry for this process's executable; what was written, for the user. Refuses a
// path others could change, saying why.
Result<std::string> installDesktopAuthorisation();

// Removes this executable's entry; what was removed (or that there was none), for the user.
Result<std::string> removeDesktopAuthorisation();

} // namespace zentu
