#!/usr/bin/env bash
# Times the scrolling capture of the test pages through the desktop portal on a private headless
# mutter, as tests/gnome/pages_scroll_on_gnome_tests runs them (Chromium full-screen on a 1280x720
# monitor), and prints a markdown row per page: helper, round, page, turns, seconds, rows/s, rows
# equal. The test runs the helper at build/app/zentu-capture; each helper given is put there in
# turn (the build's own is put back at the end), so that the machine's load falls on all alike.
#   bench/scroll/gnome_pages_turns.sh [rounds] [helper...]   (after scripts/build.sh; default 1
#   round of build/app/zentu-capture)
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds=${1:-1}
shift || true
helpers=("$@")
binary=build/app/zentu-capture
tests=build/tests/gnome/pages_scroll_on_gnome_tests
[ -x "$tests" ] || { echo "build the tests first (scripts/build.sh)"; exit 1; }
kept=$(mktemp)
cp "$binary" "$kept"
[ ${#helpers[@]} -gt 0 ] || helpers=("$kept")
label() { if [ "$1" = "$kept" ]; then echo build; else echo "$1"; fi; }
trap 'cp "$kept" "$binary"; rm -f "$kept"' EXIT
echo "| helper | round | page | turns | seconds | rows/s | rows equal |"
echo "|---|---|---|---|---|---|---|"
for round in $(seq "$rounds"); do
  for helper in "${helpers[@]}"; do
    cp "$helper" "$binary"
    "$tests" 2>&1 | awk -v helper="$(label "$helper")" -v round="$round" '
      /: \{"stoppedBecause"/ { page = $1; sub(":", "", page); match($0, /"steps":[0-9]+/);
                               turns = substr($0, RSTART + 8, RLENGTH - 8) }
      /rows equal to the reference/ { equal = $1 " of " $3 }
      /capture took/ { printf "| %s | %s | %s | %s | %s | %s | %s |\n", helper, round, page,
                       turns, $3, $5, equal }'
  done
done
