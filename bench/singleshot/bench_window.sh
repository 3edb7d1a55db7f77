#!/usr/bin/env bash
# Whole-process window capture (--window-id) against a full single shot of the same screen, on a
# private Xvfb without a compositing manager: a screen-filling test window, alone and then half
# covered by a second window (the capture then redirects the window and waits for its repaint).
# Prints a markdown table of median wall times.
#   bench/singleshot/bench_window.sh [runs]     (after scripts/build.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-15}
bin=build/app/zentu-capture
testwin=build/tests/xclient/zentu-testwin
for tool in "$bin" "$testwin"; do [ -x "$tool" ] || { echo "build first: $tool"; exit 1; }; done

tmp=$(mktemp -d)
xvfb_pid=""
window_pids=()
cleanup() {
  for pid in "${window_pids[@]}" $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$tmp"
}
trap cleanup EXIT

source bench/common/xvfb.sh

# open_window NAME OPTIONS...: a test window kept open by a pipe, its pid in window_pids and its
# X id in decimal in window_id (run in this shell, not in a subshell, so the pid is kept).
open_window() {
  local name=$1
  shift
  mkfifo "$tmp/keep.$name"
  exec {keep}<>"$tmp/keep.$name"
  "$testwin" "$@" <&$keep >"$tmp/$name.out" &
  window_pids+=($!)
  for _ in $(seq 1 200); do grep -q ready "$tmp/$name.out" 2>/dev/null && break; sleep 0.05; done
  window_id=$(printf '%d' "$(awk '/ready/ {print $2}' "$tmp/$name.out")")
}

source bench/common/median_ms.sh

full_shot() { "$bin" >"$tmp/full.png"; }
window_shot() { "$bin" --window-id "$pattern_id" >"$tmp/window.png"; }

echo "| size | full shot ms | window ms | half-covered window ms | window / full | covered / full |"
echo "|---|---|---|---|---|---|"
for size in 1920x1080 3840x2160; do
  start_xvfb "$size"
  open_window "pattern.$size" --geometry "$size+0+0" --pattern
  pattern_id=$window_id
  full=$(median_ms full_shot)
  alone=$(median_ms window_shot)
  width=${size%x*}
  height=${size#*x}
  open_window "cover.$size" --geometry "$((width / 2))x$((height / 2))+$((width / 4))+$((height / 4))" \
    --color FF00FF --no-focus
  covered=$(median_ms window_shot)
  echo "| $size | $full | $alone | $covered | $(awk -v a="$alone" -v b="$full" 'BEGIN {printf "%.2f", a / b}') | $(awk -v a="$covered" -v b="$full" 'BEGIN {printf "%.2f", a / b}') |"
  for pid in "${window_pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  window_pids=()
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
