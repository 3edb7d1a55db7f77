// Arbitrary bytes as a saved restore token file, and as the XDG_STATE_HOME and HOME values that
// place it. A file is taken only when it holds a plausible token (one line feed after it at
// most) and then exactly that token; anything else is refused and the file removed, so the
// next run asks the user again instead of handing the portal garbage.

#include "capture/wayland/portal/restore_token_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// One private directory for the whole run, under TMPDIR.
const std::filesystem::path& tokenFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zentu-fuzz-XXXXXX").string();
        check(::mkdtemp(pattern.data()) != nullptr);
        return std::filesystem::path(pattern);
    }();
    return folder;
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    check(fd >= 0);
    check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// The two environment values: up to the first NUL byte, then up to the second.
void checkDirectoryRule(std::string_view bytes) {
    const std::size_t split = bytes.find('\0');
    const std::string state(bytes.substr(0, split));
    const std::string home(split == std::string_view::npos ? "" : bytes.substr(split + 1));
    const auto directory = zentu::portal::tokenDirectory(state.c_str(), home.c_str());
    const bool absoluteGiven = state.starts_with('/') || home.starts_with('/');
    check(directory.has_value() == absoluteGiven);
    if (directory) {
        check(directory->is_absolute() && directory->filename() == "zentu-capture");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1024) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkDirectoryRule(bytes);

    const zentu::portal::RestoreTokenStore store(tokenFolder());
    const std::filesystem::path file = tokenFolder() / "screencast";
    writeFile(file, bytes);
    const std::optional<std::string> token = store.load("screencast");
    std::string_view expected = bytes;
    if (expected.ends_with('\n')) {
        expected.remove_suffix(1);
    }
    // What the portal hands out: 1 to 256 printable ASCII characters, no spaces.
    bool plausible = !expected.empty() && expected.size() <= 256;
    for (const char c : expected) {
        plausible = plausible && c > ' ' && c <= '~';
    }
    check(zentu::portal::isPlausibleToken(expected) == plausible);
    check(token.has_value() == plausible);
    check(!token || *token == expected);
    check(std::filesystem::exists(file) == plausible);

    // A token that loads is saved back unchanged.
    if (token) {
        check(store.save("screencast", *token).ok());
        check(store.load("screencast") == token);
    }
    return 0;
}
