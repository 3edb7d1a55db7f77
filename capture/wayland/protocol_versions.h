#pragma once

// The highest version of each Wayland global this program speaks: a global is bound at the lower
// of this and what the compositor offers. Requests and events newer than the bound version are
// never sent or expected (each use checks the proxy's version where it matters).

#include <cstdint>
#include <wayland-client.h>

namespace zentu::wayland {

// wl_output 4 adds the name and description events; they came with libwayland 1.20. Built
// against older headers (the portable build, made on Debian 11), the program binds version 3,
// whose listener has no slots for them, and takes the name from xdg-output.
#ifdef WL_OUTPUT_NAME_SINCE_VERSION
inline constexpr std::uint32_t outputVersion = 4;
#else
inline constexpr std::uint32_t outputVersion = 3;
#endif
inline constexpr std::uint32_t shmVersion = 1;
inline constexpr std::uint32_t seatVersion = 1;
// xdg-output 3: the logical size is final with wl_output.done.
inline constexpr std::uint32_t xdgOutputManagerVersion = 3;
// screencopy 3 adds linux-dmabuf buffers and the buffer_done event that ends the layout list.
inline constexpr std::uint32_t screencopyManagerVersion = 3;
inline constexpr std::uint32_t imageCopyCaptureManagerVersion = 1;
inline constexpr std::uint32_t outputSourceManagerVersion = 1;
inline constexpr std::uint32_t foreignToplevelManagerVersion = 3;
inline constexpr std::uint32_t virtualPointerManagerVersion = 1;

// KWin's own globals.
// fake-input: absolute motion (version 3) is the least this program takes.
inline constexpr std::uint32_t kwinFakeInputVersion = 4;
inline constexpr std::uint32_t kwinScreencastVersion = 1;
// plasma-window-management: windows announced by uuid (version 13) is the least this program
// takes.
inline constexpr std::uint32_t plasmaWindowManagementVersion = 16;

} // namespace zentu::wayland
