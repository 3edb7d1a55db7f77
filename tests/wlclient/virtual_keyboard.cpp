// zentu-wlkeyboard: puts one keyboard on the compositor's seat (the wlroots virtual keyboard) and
// keeps it there until its standard input closes. A headless compositor has no keyboard, and some
// applications ignore the wheel on a seat without one (foot does). It types nothing. Prints
// "keyboard ready" once the compositor has taken its keymap.

#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <virtual-keyboard-unstable-v1-client-protocol.h>
#include <wayland-client.h>

namespace zentu::wlkeyboard {
namespace {

// A keymap complete in itself (no include files): one key, Escape, which is never pressed.
constexpr std::string_view keymapText = R"(xkb_keymap {
    xkb_keycodes "zentu" { minimum = 8; maximum = 255; <ESC> = 9; };
    xkb_types "zentu" { type "ONE_LEVEL" { modifiers = none; level_name[Level1] = "Any"; }; };
    xkb_compatibility "zentu" { };
    xkb_symbols "zentu" { key <ESC> { type = "ONE_LEVEL", [ Escape ] }; };
};
)";

// The xkb keymap format of wl_keyboard.
constexpr std::uint32_t xkbV1Format = 1;

struct Globals {
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat) {
        globals->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        globals->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}

const wl_registry_listener registryListener = {onGlobal, [](auto...) {}};

// The keymap in an anonymous file, with its terminating zero as wl_keyboard keymaps carry it;
// -1 when that fails.
int keymapFile() {
    const int fd = memfd_create("zentu-keymap", MFD_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    if (write(fd, keymapText.data(), keymapText.size()) !=
            static_cast<ssize_t>(keymapText.size()) ||
        write(fd, "", 1) != 1) {
        close(fd);
        return -1;
    }
    return fd;
}

int run() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("zentu-wlkeyboard: no Wayland compositor\n", stderr);
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.seat || !globals.manager) {
        std::fputs("zentu-wlkeyboard: the compositor offers no seat or no virtual keyboard\n",
                   stderr);
        wl_display_disconnect(display);
        return 1;
    }
    zwp_virtual_keyboard_v1* keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.manager, globals.seat);
    const int fd = keymapFile();
    if (fd < 0) {
        std::fputs("zentu-wlkeyboard: cannot write the keymap\n", stderr);
        wl_display_disconnect(display);
        return 1;
    }
    zwp_virtual_keyboard_v1_keymap(keyboard, xkbV1Format, fd,
                                   static_cast<std::uint32_t>(keymapText.size() + 1));
    close(fd);
    if (wl_display_roundtrip(display) < 0) {
        std::fputs("zentu-wlkeyboard: the compositor refused the keyboard\n", stderr);
        wl_display_disconnect(display);
        return 1;
    }
    std::puts("keyboard ready");
    std::fflush(stdout);

    // Serve the connection until stdin closes (the test is done) or the compositor goes.
    while (true) {
        if (wl_display_flush(display) < 0) {
            break;
        }
        pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            break;
        }
        if (fds[1].revents != 0) {
            char buffer[64];
            if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
                break;
            }
        }
        if ((fds[0].revents & POLLIN) != 0 && wl_display_dispatch(display) < 0) {
            break;
        }
        if ((fds[0].revents & (POLLERR | POLLHUP)) != 0) {
            break;
        }
    }
    zwp_virtual_keyboard_v1_destroy(keyboard);
    wl_display_disconnect(display);
    return 0;
}

} // namespace
} // namespace zentu::wlkeyboard

int main() {
    return zentu::wlkeyboard::run();
}
