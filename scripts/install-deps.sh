#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need, skipping those present.
#   install-deps.sh            everything the build and every test need
#   install-deps.sh --run      only what scripts/run.sh needs: the compiler, CMake, the libraries
#                              (with the few small -dev packages the default configuration looks
#                              for, so build/ is configured the same for both scripts) and Xvfb
#   install-deps.sh --bench    everything, and the programs the benchmarks compare against
#   install-deps.sh --fuzz | --sanitize    everything, and clang with its runtime libraries
set -euo pipefail

run_packages=(
  build-essential cmake ninja-build ccache pkg-config
  libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libxcb-xtest0-dev libxcb-composite0-dev
  libxcb-render0-dev libxcb-damage0-dev libxcb-xfixes0-dev libxcb-ewmh-dev libxcb-icccm4-dev
  libturbojpeg0-dev libisal-dev libyuv-dev nlohmann-json3-dev
  libwayland-dev libwayland-bin wayland-protocols libsystemd-dev libpipewire-0.3-dev libspa-0.2-dev
  libspng-dev libpng-dev libdeflate-dev libgtest-dev libgmock-dev
  xvfb
)

packages=(
  build-essential cmake ninja-build ccache pkg-config clang-format
  libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libxcb-xtest0-dev libxcb-composite0-dev
  libxcb-render0-dev libxcb-damage0-dev libxcb-xfixes0-dev libxcb-ewmh-dev libxcb-icccm4-dev
  libturbojpeg0-dev libisal-dev libdeflate-dev libyuv-dev nlohmann-json3-dev
  libspng-dev libpng-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb x11-xserver-utils openbox picom hsetroot locales
  libwayland-dev libwayland-bin wayland-protocols sway weston wayland-utils util-linux passwd
  xterm man-db less fonts-dejavu-core foot
  # grim: the scaled-output tests compare native shots with its copy of each output.
  grim
  # Xorg's dummy video driver: real RandR outputs (DUMMY0-15) for the X11 monitor tests.
  xserver-xorg-video-dummy
  libsystemd-dev libpipewire-0.3-dev libspa-0.2-dev
  pipewire pipewire-bin wireplumber dbus-daemon dbus-bin mutter
  xdg-desktop-portal xdg-desktop-portal-gnome xdg-desktop-portal-gtk libgl1-mesa-dri libegl-mesa0
  python3-gi gir1.2-glib-2.0
  kwin-wayland xdg-desktop-portal-kde qtwayland5
)
# The host client in clients/node: Node (Debian's, when the machine has none) and chromium, which
# its tests drive as an Electron-like host. The scrolling-capture tests scroll chromium too.
packages+=(chromium)
# The scrolling-capture tests scroll the test pages in Firefox ESR as well.
packages+=(firefox-esr)
# ...and a GTK 3 text view with overlay scrollbars: mousepad.
packages+=(mousepad)
# The Python client: its tests (pytest, a virtual environment with pip for the installed wheel),
# its type check (mypy) and the wheel's build, offline, with Debian's own tools.
packages+=(python3-pytest python3-mypy python3-venv python3-build python3-setuptools python3-wheel)
# The portable build and its proof make Debian 11 and 13 roots (scripts/portable.sh).
packages+=(debootstrap)
# scripts/long-functions.sh measures the production functions.
packages+=(pmccabe)
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
case "${1:-}" in
  --run) packages=("${run_packages[@]}") ;;
  --bench)
    packages+=(scrot maim ffmpeg grim swaybg kde-spectacle gstreamer1.0-tools gstreamer1.0-pipewire gstreamer1.0-plugins-good)
    # bench/kde/wheel_per_click.sh scrolls a Qt, a GTK and two browser windows.
    packages+=(qmlscene qml-module-qtquick2 zenity python3-pil)
    ;;
  --fuzz | --sanitize) packages+=(clang libclang-rt-14-dev) ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
source "$(dirname "$0")/lib/as-root.sh"
if [ "${#missing[@]}" -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
  as_root apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi
[ "${1:-}" != "--run" ] || exit 0
# A locale with a decimal comma, so the tests can show that number parsing ignores the locale.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  echo "generating the de_DE.UTF-8 locale"
  as_root localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
fi
