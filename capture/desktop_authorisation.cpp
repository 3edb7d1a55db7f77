#include "capture/desktop_authorisation.h"

#include "capture/wayland/kwin/authorisation.h"
#include "capture/wayland/kwin/desktop_entry.h"

#include <cstdlib>

namespace zentu {

namespace {

struct Paths {
    std::string executable;
    std::filesystem::path directory;
};

Result<Paths> entryPaths() {
    const std::string executable = kwin::ownExecutable();
    if (executable.empty()) {
        return Error::own("cannot tell this program's own path (/proc/self/exe)");
    }
    const std::optional<std::filesystem::path> directory =
        kwin::applicationsDirectory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (!directory) {
        return Error::own("neither XDG_DATA_HOME nor HOME is an absolute path: there is no "
                          "applications folder to write to");
    }
    return Paths{executable, *directory};
}

} // namespace

Result<std::string> installDesktopAuthorisation() {
    Result<Paths> paths = entryPaths();
    if (!paths) {
        return paths.error();
    }
    Result<std::filesystem::path> entry =
        kwin::installDesktopEntry(paths->executable, paths->directory);
    if (!entry) {
        return entry.error();
    }
    return "authorised " + paths->executable + " for KWin's interfaces: " + entry->string();
}

Result<std::string> removeDesktopAuthorisation() {
    Result<Paths> paths = entryPaths();
    if (!paths) {
        return paths.error();
    }
    Result<std::optional<std::filesystem::path>> removed =
        kwin::removeDesktopEntry(paths->executable, paths->directory);
    if (!removed) {
        return removed.error();
    }
    if (!*removed) {
        return "no authorisation of " + paths->executable + " to remove in " +
               paths->directory.string();
    }
    return "removed the authorisation of " + paths->executable + ": " + (*removed)->string();
}

} // namespace zentu
