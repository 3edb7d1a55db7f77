// Arbitrary text as sway's answer to get_tree: parsing it never crashes or throws (a compositor
// with a bug, or another program on the IPC socket, is not a reason to go down), and every
// window it yields is a node that had a "pid".

#include "capture/wayland/wlroots/sway_tree.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

std::size_t occurrences(std::string_view text, std::string_view word) {
    std::size_t count = 0;
    for (std::size_t pos = text.find(word); pos != std::string_view::npos;
         pos = text.find(word, pos + 1)) {
        ++count;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 16384) {
        return 0;
    }
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    const auto windows = zentu::wayland::parseSwayTree(json);
    if (windows) {
        check(windows->size() <= occurrences(json, "\"pid\""));
    }
    return 0;
}
