#!/usr/bin/env bash
# Runs the Wayland end-to-end suites on Debian 13's desktop stacks (sway 1.10, mutter 48, the
# desktop portal 1.20 with its RemoteDesktop v2, PipeWire 1.4) against the binaries built here:
# a Debian 13 root made with debootstrap and cached between runs (scripts/lib/debian-root.sh)
# gets the stacks and the runtime libraries of our binaries, and ctest runs the
# wayland-wlroots and wayland-gnome labels inside it with the checkout bound in at its own path.
#
#   scripts/debian13-root.sh --prepare    only makes (or reuses) the root: network and disk bound,
#                                         so it can run while the build takes the processors
#   scripts/debian13-root.sh [ARGS...]    runs the suites; ARGS go to ctest (after the labels)
#
# The build tree (build/) must hold the test programs already (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/debian-root.sh

root_name=trixie-wayland-apps
suite=trixie
# The compositors and the portal the suites start, what the tests call (useradd, setpriv for the
# unprivileged sway user; ctest), and the shared libraries of zentu-capture and the test
# programs under their Debian 13 names.
packages=(
  sway weston mutter xdg-desktop-portal xdg-desktop-portal-gnome xdg-desktop-portal-gtk
  pipewire pipewire-bin wireplumber dbus-daemon dbus-bin libgl1-mesa-dri libegl-mesa0
  fonts-dejavu-core passwd util-linux cmake
  libstdc++6 libwayland-client0 libsystemd0 libpipewire-0.3-0t64 libturbojpeg0 libjpeg62-turbo
  libisal2 libyuv0 libspng0 libpng16-16t64
  libxcb1 libxcb-shm0 libxcb-randr0 libxcb-xtest0 libxcb-composite0 libxcb-render0
  libxcb-damage0 libxcb-xfixes0 libxcb-ewmh2 libxcb-icccm4
  # The real applications the scrolling-capture tests scroll on sway, and what shows the manual.
  chromium foot man-db less
  # What the scaled-output tests compare native shots with.
  grim
  # Where the GNOME page tests draw their reference: Chromium on an X screen as tall as the page.
  xvfb
)

prepare_root() {
  debian_root_derived "$root_name" "$suite" "${packages[@]}"
}

if [ "${1:-}" = "--prepare" ]; then
  prepare_root >/dev/null
  echo "debian13-root: the Debian 13 root is ready"
  exit 0
fi

debian_root_wayland_suites debian13-root prepare_root '^wayland-(wlroots|gnome)$' -- "$@"
