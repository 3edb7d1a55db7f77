#!/usr/bin/env bash
# Runs ctest on two cores that two busy loops keep loaded, round after round, and counts the
# results: tests that wait for applications to come to rest (the real-application scrolling
# captures) must pass there too.
#
#   scripts/busy-cores-test.sh ROUNDS CTEST-REGEX     e.g. 3 "ScaledScrollCapture|LessInFoot"
#
# The busy loops are started here and ended by their process ids. The build tree (build/) must
# hold the tests (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/../build"
rounds="${1:?rounds}"
filter="${2:?ctest regex}"
taskset -c 0 sh -c 'while :; do :; done' &
busy0=$!
taskset -c 1 sh -c 'while :; do :; done' &
busy1=$!
trap 'kill "$busy0" "$busy1" 2>/dev/null; wait "$busy0" "$busy1" 2>/dev/null || true' EXIT
passed=0
failed=0
for round in $(seq 1 "$rounds"); do
  log="$(mktemp)"
  taskset -c 0,1 ctest -R "$filter" >"$log" 2>&1 || true
  p="$(grep -c ' Passed ' "$log" || true)"
  f="$(grep -c '\*\*\*Failed\|\*\*\*Timeout\|\*\*\*Exception' "$log" || true)"
  echo "round $round: $p passed, $f failed"
  grep '\*\*\*Failed\|\*\*\*Timeout\|\*\*\*Exception' "$log" || true
  rm -f "$log"
  passed=$((passed + p))
  failed=$((failed + f))
done
echo "busy-cores-test: $passed passed, $failed failed in $rounds rounds"
[ "$failed" -eq 0 ]
