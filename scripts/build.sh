#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug info). Extra arguments name targets.
set -euo pipefail
cd "$(dirname "$0")/.."
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
# ccache, when present, lets several checkouts of the project (git worktrees) share compiled objects.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# ZENTU_WERROR=ON in the environment (CI sets it) makes every warning an error.
options=()
[ -n "${ZENTU_WERROR:-}" ] && options+=(-DZENTU_WERROR="$ZENTU_WERROR")
if [ ! -f build/CMakeCache.txt ] || [ ${#options[@]} -gt 0 ]; then
  cmake -S . -B build "${generator[@]}" "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build --parallel "$(nproc)" "${targets[@]}"
