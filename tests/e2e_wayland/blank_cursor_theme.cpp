#include "tests/e2e_wayland/blank_cursor_theme.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

namespace zentu::wayland_e2e {
namespace {

namespace fs = std::filesystem;

// The cursor names pointers, text fields and links use (with their older X names).
constexpr std::array<std::string_view, 16> cursorNames = {
    "default",  "left_ptr",       "arrow",     "top_left_arrow", "text", "xterm",
    "ibeam",    "pointer",        "hand1",     "hand2",          "wait", "watch",
    "progress", "left_ptr_watch", "crosshair", "not-allowed"};

constexpr std::uint32_t cursorSize = 24;

void put(std::vector<char>& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<char>((value >> shift) & 0xff));
    }
}

// One Xcursor file with one fully transparent image (little-endian throughout): the file
// header, one table-of-contents entry, the image chunk.
std::vector<char> transparentCursor() {
    constexpr std::uint32_t imageType = 0xfffd0002;
    constexpr std::uint32_t fileHeaderSize = 16;
    constexpr std::uint32_t tocEntrySize = 12;
    constexpr std::uint32_t imageHeaderSize = 36;
    std::vector<char> bytes = {'X', 'c', 'u', 'r'};
    put(bytes, fileHeaderSize);
    put(bytes, 0x10000); // file version
    put(bytes, 1);       // table-of-contents entries
    put(bytes, imageType);
    put(bytes, cursorSize);
    put(bytes, fileHeaderSize + tocEntrySize); // where the image chunk starts
    put(bytes, imageHeaderSize);
    put(bytes, imageType);
    put(bytes, cursorSize);
    put(bytes, 1); // image version
    put(bytes, cursorSize);
    put(bytes, cursorSize);
    put(bytes, 0); // hotspot x
    put(bytes, 0); // hotspot y
    put(bytes, 0); // animation delay
    bytes.resize(bytes.size() + cursorSize * cursorSize * 4, 0);
    return bytes;
}

} // namespace

bool writeBlankCursorTheme(const std::string& iconsDirectory, const std::string& name) {
    const fs::path theme = fs::path(iconsDirectory) / name;
    std::error_code error;
    fs::create_directories(theme / "cursors", error);
    if (error) {
        return false;
    }
    std::ofstream(theme / "index.theme") << "[Icon Theme]\nName=" << name << "\n";
    const std::vector<char> cursor = transparentCursor();
    for (const std::string_view cursorName : cursorNames) {
        std::ofstream file(theme / "cursors" / cursorName, std::ios::binary);
        file.write(cursor.data(), static_cast<std::streamsize>(cursor.size()));
        if (!file) {
            return false;
        }
    }
    // Readable by the session's user when the tests run as root.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(iconsDirectory)) {
        fs::permissions(entry.path(),
                        entry.is_directory()
                            ? fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write
                            : fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read | fs::perms::others_read,
                        fs::perm_options::replace, error);
    }
    return !error;
}

} // namespace zentu::wayland_e2e
