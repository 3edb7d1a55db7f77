#pragma once

// Where the portal's restore tokens live between runs: one small file per kind of session in
// $XDG_STATE_HOME/zentu-capture/ (else ~/.local/state/zentu-capture/). A token lets a later run
// start its session without asking the user again; it is the only state this program keeps.

#include "capture/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zentu::portal {

// The token directory for the given XDG_STATE_HOME and HOME values (either may be unset or
// empty); none when neither gives an absolute path. A relative XDG_STATE_HOME is ignored, as the
// XDG base directory rules ask.
std::optional<std::filesystem::path> tokenDirectory(const char* xdgStateHome, const char* home);

// True for text the portal hands out as a token: 1 to 256 printable ASCII characters without
// spaces. Anything else in a token file means the file was damaged.
bool isPlausibleToken(std::string_view text);

// Reads, saves and drops tokens in one directory. The directory is made 0700 and each file 0600;
// a file is replaced whole (written beside it, then renamed), so a crash never leaves half a token.
class RestoreTokenStore {
  public:
    explicit RestoreTokenStore(std::filesystem::path directory)
        : directory_(std::move(directory)) {}

    // The saved token of that name; none when there is none, it cannot be read, or it is damaged
    // (a damaged file is removed, so the dialog is asked again and a fresh token replaces it).
    std::optional<std::string> load(std::string_view name) const;
    // Saves the token under that name, replacing the one before.
    Status save(std::string_view name, std::string_view token) const;
    // Forgets the token of that name (a stale one the portal would not restore).
    void drop(std::string_view name) const;

    const std::filesystem::path& directory() const { return directory_; }

  private:
    std::filesystem::path directory_;
};

} // namespace zentu::portal
