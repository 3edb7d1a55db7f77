#!/usr/bin/env bash
# Builds the portable binary and the npm packages that bring it.
#
#   scripts/portable.sh --prepare   only makes the Debian roots (build root with its static
#                                   libraries, the minimal test roots): network and disk work
#                                   that may run beside the main build
#   scripts/portable.sh --binary    builds out/portable/zentu-capture in the Debian 11 root and
#                                   checks that it needs nothing newer than glibc 2.31 and no
#                                   shared library but glibc's and libxcb's
#   scripts/portable.sh --pack      packs out/npm/ from that binary and the Node client, and
#                                   out/python/ (a manylinux wheel) from it and the Python client
#   scripts/portable.sh             both
#
# The Debian roots are cached outside the checkout (scripts/lib/debian-root.sh); the compiler
# cache of the build root lives inside it, so a second run compiles only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/portable-roots.sh

mode="${1:-}"
if [ "$mode" = "--prepare" ]; then
  portable_build_root >/dev/null
  portable_test_root bullseye >/dev/null
  portable_test_root trixie >/dev/null
  exit 0
fi

root="$(portable_build_root)"
if [ "$mode" = "--pack" ]; then
  bash scripts/lib/pack-npm.sh out/portable/zentu-capture "$root/opt/zentu-static/share/licenses" \
    "$root/usr/share/doc"
  bash scripts/lib/pack-wheel.sh out/portable/zentu-capture "$root/opt/zentu-static/share/licenses" \
    "$root/usr/share/doc"
  exit 0
fi

# The checkout as it is (changes not yet committed included), copied into the root.
as_root rm -rf "$root/build/src"
as_root mkdir -p "$root/build/src"
git ls-files -z --cached --others --exclude-standard -- . ':!clients' |
  tar --null -T - -cf - | as_root tar -xf - -C "$root/build/src"

# -O2 as in the Debian package's build, so the two binaries compare like for like.
# ZENTU_PORTABLE_JOBS caps the compiler jobs (scripts/test.sh builds with one beside its tests).
debian_root_run "$root" env CCACHE_DIR=/var/cache/zentu-ccache CCACHE_BASEDIR=/build \
  JOBS="${ZENTU_PORTABLE_JOBS:-$(nproc)}" NINJA_EXTRA="${NINJA_EXTRA:-}" nice -n 10 bash -euo pipefail -c '
    # A fresh configuration each time: CMake keeps what pkg-config found in its cache, and the
    # static libraries of the root may have been made again since. Unchanged commands still
    # leave every object as it is.
    rm -f /build/out/CMakeCache.txt
    cmake -S /build/src -B /build/out -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
      -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
      -DCMAKE_PREFIX_PATH=/opt/zentu-static -DZENTU_PORTABLE=ON \
      -DZENTU_BUILD_TESTS=OFF -DZENTU_BUILD_BENCH=OFF -DZENTU_MAN_PAGE=OFF >/dev/null
    cmake --build /build/out --target zentu-capture -- -j"$JOBS" ${NINJA_EXTRA:-}
    strip -o /build/zentu-capture /build/out/app/zentu-capture'

mkdir -p out/portable
cp "$root/build/zentu-capture" out/portable/zentu-capture
bash scripts/lib/check-portable-binary.sh out/portable/zentu-capture
[ "$mode" = "--binary" ] || bash scripts/portable.sh --pack
