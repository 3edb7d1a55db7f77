#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (with AddressSanitizer and UndefinedBehavior-
# Sanitizer) and runs each for a bounded time. New inputs that reach new code are merged into the
# target's corpus folder fuzz/TARGET/, which every normal build replays as a test; a crashing
# input is left in build-fuzz/artifacts/ and the script fails.
#   scripts/fuzz.sh [seconds per target] [target...]
# ZENTU_FUZZ_RUNS=N ends a target after N executions if that comes before its time is up.
# Each target's last lines (executions, coverage, findings) go to build-fuzz/logs/TARGET.log and a
# one-line summary per target to standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
all_targets=(options numbers display_area server analysis scaling encoders vardict sway_tree
             restore_token)
[ $# -gt 0 ] && targets=("$@") || targets=("${all_targets[@]}")
bash scripts/install-deps.sh --fuzz
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DZENTU_FUZZ=ON -DZENTU_BUILD_BENCH=OFF -DZENTU_TEST_MODULES=fuzz -DZENTU_STATIC_LINK=OFF \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
fi
cmake --build build-fuzz --parallel "$(nproc)" --target "${targets[@]/#/fuzz_}"
# The restore-token target writes a file per input: memory-backed storage keeps that cheap.
[ -w /dev/shm ] && export TMPDIR=/dev/shm
runs=()
[ -n "${ZENTU_FUZZ_RUNS:-}" ] && runs=(-runs="$ZENTU_FUZZ_RUNS")
mkdir -p build-fuzz/artifacts build-fuzz/logs
status=0
for target in "${targets[@]}"; do
  corpus=fuzz/$target
  scratch=build-fuzz/corpus-$target
  log=build-fuzz/logs/$target.log
  dictionary=()
  [ -f "fuzz/$target.dict" ] && dictionary=(-dict="../fuzz/$target.dict")
  mkdir -p "$scratch"
  # New coverage goes to a scratch folder first; merging keeps only inputs that add coverage.
  if ! (cd build-fuzz && ./tests/fuzz/fuzz_$target -max_total_time="$seconds" "${runs[@]}" \
          -rss_limit_mb=2048 -artifact_prefix=artifacts/ -print_final_stats=1 "${dictionary[@]}" \
          "../$scratch" "../$corpus" >"logs/$target.log" 2>&1); then
    status=1
    tail -n 30 "$log"
  fi
  ./build-fuzz/tests/fuzz/fuzz_$target -merge=1 "$corpus" "$scratch" >/dev/null 2>&1 || true
  executions=$(sed -n 's/^stat::number_of_executed_units: //p' "$log" | tail -n 1)
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  features=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  # libFuzzer stops at its first crash, leak or timeout and writes the input that caused it.
  findings=$(grep -c 'Test unit written to' "$log" || true)
  echo "fuzz_$target: ${executions:-?} executions, cov ${coverage:-?} edges, ft ${features:-?}," \
       "corpus $(ls "$corpus" | wc -l) files, findings ${findings}"
done
ls build-fuzz/artifacts/crash-* build-fuzz/artifacts/leak-* build-fuzz/artifacts/timeout-* \
   build-fuzz/artifacts/oom-* 2>/dev/null && status=1
exit $status
