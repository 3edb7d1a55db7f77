#!/usr/bin/env bash
# Runs the Wayland end-to-end suites on Debian unstable's desktop stacks (the newest sway and
# wlroots, mutter with the desktop portal and its GNOME backend, KWin 6 with the KDE portal,
# PipeWire) against the binaries built here: a Debian unstable root made with debootstrap and
# cached between runs (scripts/lib/debian-root.sh) gets the stacks and the runtime libraries of
# our binaries, and ctest runs the wayland-wlroots, wayland-gnome and wayland-kde labels inside
# it with the checkout bound in at its own path.
#
#   scripts/unstable-root.sh --prepare    only makes (or reuses) the root and prints its path
#   scripts/unstable-root.sh --versions   prints the versions of the stacks inside the root
#   scripts/unstable-root.sh [ARGS...]    runs the suites; ARGS go to ctest (after the labels;
#                                         a later -L narrows them)
#
# The unstable suite moves every day: the root is made once and kept until the package list
# changes (remove it from the cache to take the newest packages). This run is too long for
# scripts/test.sh; it is the check to make before a release (docs/wayland.md has its figures).
# The build tree (build/) must hold the test programs already (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/debian-root.sh

root_name=sid-wayland-stacks
suite=sid
packages=(
  sway grim mutter xdg-desktop-portal xdg-desktop-portal-gnome xdg-desktop-portal-gtk
  kwin-wayland xdg-desktop-portal-kde qt6-wayland xvfb
  pipewire pipewire-bin wireplumber dbus-daemon dbus-bin libgl1-mesa-dri libegl-mesa0
  fonts-dejavu-core passwd util-linux cmake procps
  libstdc++6 libwayland-client0 libsystemd0 libpipewire-0.3-0t64 libturbojpeg0 libjpeg62-turbo
  libisal2 libyuv0 libspng0 libpng16-16t64
  libxcb1 libxcb-shm0 libxcb-randr0 libxcb-xtest0 libxcb-composite0 libxcb-render0
  libxcb-damage0 libxcb-xfixes0 libxcb-ewmh2 libxcb-icccm4
  chromium foot man-db less
)

prepare_root() {
  debian_root_derived "$root_name" "$suite" "${packages[@]}"
}

case "${1:-}" in
  --prepare)
    prepare_root
    exit 0
    ;;
  --versions)
    root="$(prepare_root)"
    debian_root_run "$root" dpkg-query -W -f='${Package} ${Version}\n' \
      sway libwlroots-0.20 kwin-wayland mutter xdg-desktop-portal xdg-desktop-portal-gnome \
      xdg-desktop-portal-kde pipewire libwayland-client0 2>/dev/null || true
    exit 0
    ;;
esac

debian_root_wayland_suites unstable-root prepare_root '^wayland-(wlroots|gnome|kde)$' \
  build/tests/kde/*_tests -- "$@"
