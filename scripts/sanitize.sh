#!/usr/bin/env bash
# Builds the whole test suite under AddressSanitizer with UndefinedBehaviorSanitizer, and
# separately under ThreadSanitizer, and runs it in each.
#   scripts/sanitize.sh [asan|tsan|both] [ctest arguments, e.g. -L unit]
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-both}
shift || true
bash scripts/install-deps.sh

# ccache, when present, keeps objects across runs and worktrees.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

run_with() {
  local name=$1 flags=$2
  local dir=build-$name
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    # The sanitizers' runtimes want the shared C++ runtime.
    cmake -S . -B "$dir" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTU_BUILD_BENCH=OFF \
      -DZENTU_STATIC_LINK=OFF -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags"
  fi
  cmake --build "$dir" --parallel "$(nproc)"
  echo "== tests under $name"
  (cd "$dir" && ctest --output-on-failure --timeout 900 "$@")
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

case "$which" in
  asan | both) run_with asan "-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined" "$@" ;;
esac
case "$which" in
  tsan | both) run_with tsan "-fsanitize=thread -fno-omit-frame-pointer" "$@" ;;
esac
