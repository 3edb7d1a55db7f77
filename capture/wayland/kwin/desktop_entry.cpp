#include "capture/wayland/kwin/desktop_entry.h"

#include "capture/wayland/kwin/authorisation.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zentu::kwin {

namespace fs = std::filesystem;

namespace {

constexpr const char* entryPrefix = "zentu-capture-authorised-";

Error refused(const fs::path& executable, const std::string& why) {
    return Error::own("refusing to authorise " + executable.string() + ": " + why +
                      "; the entry would grant screen and input access to whatever runs there");
}

// Characters the entry format reserves in Exec= (they would need quoting, which KWin's match on
// the path does not undo), and the field code mark.
bool needsEscaping(unsigned char c) {
    return c < 0x20 || c == 0x7f || std::strchr(" \t\"'\\><~|&;$*?#()`%", c) != nullptr;
}

std::string octalMode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Done when others cannot replace or change what lies at `path`: owned by this user or root, no
// write bit for group or others, unless a sticky folder's rule keeps them off what they do not own.
Status checkUnchangeableByOthers(const fs::path& path, const struct stat& info, bool folder,
                                 const fs::path& executable) {
    const uid_t me = ::geteuid();
    if (info.st_uid != me && info.st_uid != 0) {
        return refused(executable, path.string() + " belongs to another user (uid " +
                                       std::to_string(info.st_uid) + ")");
    }
    const bool writableByOthers = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (writableByOthers && !(folder && (info.st_mode & S_ISVTX))) {
        return refused(executable, path.string() + " is writable by other users (mode " +
                                       octalMode(info.st_mode) + ")");
    }
    return Done{};
}

} // namespace

std::optional<fs::path> applicationsDirectory(const char* xdgDataHome, const char* home) {
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/') {
        return fs::path(xdgDataHome) / "applications";
    }
    if (home != nullptr && home[0] == '/') {
        return fs::path(home) / ".local/share/applications";
    }
    return std::nullopt;
}

std::string desktopEntryFileName(const std::string& executable) {
    // FNV-1a: a stable name per path, not a secret.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const unsigned char c : executable) {
        hash = (hash ^ c) * 0x100000001b3ULL;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(entryPrefix) + hex + ".desktop";
}

std::string desktopEntryText(const std::string& executable) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Zentu Capture\n"
           "Comment=Screen capture helper at " +
           executable +
           ", authorised for KWin's screenshot, window and input interfaces\n"
           "Exec=" +
           executable +
           "\n"
           "Terminal=false\n"
           "NoDisplay=true\n" +
           dbusInterfacesLine + "\n" + waylandInterfacesLine + "\n";
}

Status checkAuthorisable(const fs::path& executable) {
    if (!executable.is_absolute()) {
        return refused(executable, "the path is not absolute");
    }
    for (const unsigned char c : executable.string()) {
        if (needsEscaping(c)) {
            return refused(executable, "the path holds a character (" +
                                           std::string(1, static_cast<char>(c)) +
                                           ") that Exec= cannot hold verbatim");
        }
    }
    struct stat info {};
    if (::lstat(executable.c_str(), &info) != 0) {
        return refused(executable, std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return refused(executable, "it is not a regular file");
    }
    if (Status own = checkUnchangeableByOthers(executable, info, false, executable); !own) {
        return own;
    }
    // Whoever may write to a folder on the way may put another file at the path.
    for (fs::path folder = executable.parent_path();; folder = folder.parent_path()) {
        if (::lstat(folder.c_str(), &info) != 0) {
            return refused(executable, folder.string() + ": " + std::strerror(errno));
        }
        if (Status own = checkUnchangeableByOthers(folder, info, true, executable); !own) {
            return own;
        }
        if (folder == folder.root_path()) {
            return Done{};
        }
    }
}

Result<fs::path> installDesktopEntry(const fs::path& executable, const fs::path& directory) {
    if (Status allowed = checkAuthorisable(executable); !allowed) {
        return allowed.error();
    }
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) {
        return Error::own("cannot make " + directory.string() + ": " + error.message());
    }
    const fs::path entry = directory / desktopEntryFileName(executable.string());
    // KWin watches the folder: it must only ever see the entry whole.
    const fs::path partial = directory / ("." + entry.filename().string() + ".part");
    {
        std::ofstream out(partial, std::ios::trunc);
        out << desktopEntryText(executable.string());
        out.close();
        if (!out) {
            fs::remove(partial, error);
            return Error::own("cannot write " + partial.string());
        }
    }
    fs::permissions(partial, fs::perms(0644), error);
    fs::rename(partial, entry, error);
    if (error) {
        fs::remove(partial, error);
        return Error::own("cannot write " + entry.string() + ": " + error.message());
    }
    return entry;
}

Result<std::optional<fs::path>> removeDesktopEntry(const fs::path& executable,
                                                   const fs::path& directory) {
    const fs::path entry = directory / desktopEntryFileName(executable.string());
    std::error_code error;
    if (!fs::remove(entry, error)) {
        if (error) {
            return Error::own("cannot remove " + entry.string() + ": " + error.message());
        }
        return std::optional<fs::path>();
    }
    return std::optional<fs::path>(entry);
}

} // namespace zentu::kwin
