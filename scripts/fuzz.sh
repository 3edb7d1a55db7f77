#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (with AddressSanitizer and UndefinedBehavior-
# Sanitizer) and runs each for a bounded time. New inputs that reach new code are added to the
# target's corpus folder under tests/fuzz/corpus/, which every normal build replays as a test;
# a crashing input is left in build-fuzz/ and the script fails.
#   scripts/fuzz.sh [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/install-deps.sh --fuzz
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZENTU_FUZZ=ON -DZENTU_BUILD_BENCH=OFF -DZENTU_TEST_MODULES=fuzz \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
fi
cmake --build build-fuzz --parallel "$(nproc)" --target fuzz_options fuzz_numbers fuzz_server fuzz_analysis
status=0
for target in options numbers server analysis; do
  corpus=tests/fuzz/corpus/$target
  scratch=build-fuzz/corpus-$target
  mkdir -p "$scratch" build-fuzz/artifacts
  echo "== fuzz_$target for ${seconds}s"
  # New coverage goes to a scratch folder first; merging keeps only inputs that add coverage.
  if ! (cd build-fuzz && ./tests/fuzz/fuzz_$target -max_total_time="$seconds" -rss_limit_mb=2048 \
          -artifact_prefix=artifacts/ -print_final_stats=1 "../$scratch" "../$corpus" 2>&1 | tail -n 12); then
    status=1
  fi
  ./build-fuzz/tests/fuzz/fuzz_$target -merge=1 "$corpus" "$scratch" >/dev/null 2>&1 || true
done
ls build-fuzz/artifacts/crash-* build-fuzz/artifacts/leak-* 2>/dev/null && status=1
exit $status
