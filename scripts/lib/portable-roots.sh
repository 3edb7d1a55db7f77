# The Debian roots of the portable build and its proof, on top of debian-root.sh. Source this
# file; it defines functions and changes nothing by itself.
#
#   portable_build_root         prints the Debian 11 build root (g++ 10, CMake, the -dev packages,
#                               and static libisal and libyuv built from Debian's sources in it)
#   portable_test_root SUITE    prints a minimal root of SUITE with only the libxcb libraries
#
# Debian 11 is the oldest release whose glibc (2.31) the portable binary supports: what is built
# there runs on every newer one.

source "$(dirname "${BASH_SOURCE[0]}")/debian-root.sh"

portable_build_packages=(
  g++ cmake ninja-build pkg-config ccache dpkg-dev nasm
  libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libxcb-xtest0-dev libxcb-composite0-dev
  libxcb-render0-dev libxcb-damage0-dev libxcb-xfixes0-dev
  libturbojpeg0-dev nlohmann-json3-dev
  libwayland-dev libwayland-bin wayland-protocols libsystemd-dev libpipewire-0.3-dev libspa-0.2-dev
)

# Only the shared libraries the portable binary needs: every X11 desktop has them.
portable_runtime_packages=(
  libxcb1 libxcb-shm0 libxcb-randr0 libxcb-xtest0 libxcb-composite0 libxcb-render0
  libxcb-damage0 libxcb-xfixes0
)

portable_build_root() {
  local root
  root="$(debian_root_derived bullseye-portable-build bullseye "${portable_build_packages[@]}")"
  # The static libraries are made again when the script that makes them changes.
  local script stamp
  script="$(dirname "${BASH_SOURCE[0]}")/portable-static-deps.sh"
  stamp="$(sha256sum "$script" | cut -c1-16)"
  (
    flock 9
    if [ "$(cat "$root/opt/zentu-static/.complete" 2>/dev/null)" != "$stamp" ]; then
      cp "$script" "$root/tmp/portable-static-deps.sh"
      debian_root_run "$root" bash /tmp/portable-static-deps.sh "$stamp" >&2
    fi
  ) 9>"$ZENTU_ROOT_CACHE/bullseye-portable-build.static.lock"
  echo "$root"
}

portable_test_root() {
  local suite="$1"
  debian_root_derived "$suite-xcb-only" "$suite" "${portable_runtime_packages[@]}"
}
