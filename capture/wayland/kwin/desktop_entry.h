#pragma once

// The per-user .desktop entry that asks KWin to give one executable, named by its real path, the
// restricted interfaces this program uses: what a binary shipped inside another package (an npm
// package, a Python wheel, an AppImage) installs for itself, since no installed entry names its
// path. The entry grants screen and input access to whatever runs at that path, so only a path
// nobody else can change is accepted.

#include "capture/result.h"

#include <filesystem>
#include <optional>
#include <string>

namespace zentu::kwin {

// $XDG_DATA_HOME/applications, else $HOME/.local/share/applications; none when neither gives an
// absolute path (a relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask).
std::optional<std::filesystem::path> applicationsDirectory(const char* xdgDataHome,
                                                           const char* home);

// The entry's file name for an executable: one per path, so two copies never overwrite each
// other's entry.
std::string desktopEntryFileName(const std::string& executable);

// The entry's text: hidden from menus (NoDisplay), Exec= the path, both interface keys.
std::string desktopEntryText(const std::string& executable);

// Done when `executable` (a real path) may be named in an entry: a regular file, owned by this
// user or root, writable by nobody else, in folders nobody else may change (a sticky folder such
// as /tmp counts as safe), and a path Exec= holds verbatim (no space, quote or other character
// the entry format would need escaped). Else why not.
Status checkAuthorisable(const std::filesystem::path& executable);

// Checks the executable and writes its entry into `directory` (made when missing) whole, by
// writing beside it and renaming; the entry's path.
Result<std::filesystem::path> installDesktopEntry(const std::filesystem::path& executable,
                                                  const std::filesystem::path& directory);

// Removes the executable's entry from `directory`; its path, or none when there was none.
Result<std::optional<std::filesystem::path>>
removeDesktopEntry(const std::filesystem::path& executable, const std::filesystem::path& directory);

} // namespace zentu::kwin
