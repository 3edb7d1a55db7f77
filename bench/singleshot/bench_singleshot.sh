#!/usr/bin/env bash
# Whole-process single-shot capture, process start to PNG written, against scrot and maim on the
# same private Xvfb screen showing realistic frames. Prints a markdown table of median wall times.
#   bench/singleshot/bench_singleshot.sh [runs]     (after scripts/build.sh and install-deps.sh --bench)
#   ZENTU_FRAMES_DIR=/path/to/frames bench/singleshot/bench_singleshot.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-15}
bin=build/app/zentu-capture
show=build/bench/singleshot/show_frame
# The shared frames beside the project, or where ZENTU_FRAMES_DIR says (a git worktree elsewhere).
frames=${ZENTU_FRAMES_DIR:-../shared/frames}
for tool in "$bin" "$show"; do [ -x "$tool" ] || { echo "build first: $tool"; exit 1; }; done

tmp=$(mktemp -d)
xvfb_pid=""
show_pid=""
cleanup() {
  [ -z "$show_pid" ] || { kill "$show_pid" 2>/dev/null || true; wait "$show_pid" 2>/dev/null || true; }
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
  rm -rf "$tmp"
}
trap cleanup EXIT

source bench/common/xvfb.sh
stop_xvfb() {
  kill "$show_pid" "$xvfb_pid" 2>/dev/null || true
  wait "$show_pid" "$xvfb_pid" 2>/dev/null || true
  show_pid=""
  xvfb_pid=""
}

# median_ms: the median wall time of a command over $runs runs.
source bench/common/median_ms.sh

capture_zentu() { "$bin" >"$tmp/zentu.png"; }
capture_scrot() { scrot -o "$tmp/scrot.png"; }
capture_maim() { maim "$tmp/maim.png"; }

echo "| frame | size | zentu-capture ms | scrot ms | maim ms | scrot / zentu | zentu PNG KiB | scrot PNG KiB |"
echo "|---|---|---|---|---|---|---|---|"
for size in 1920x1080 3840x2160; do
  for kind in text man code colour; do
    start_xvfb "$size"
    mkfifo "$tmp/keep.$kind.$size"
    exec 7<>"$tmp/keep.$kind.$size"
    "$show" "$frames/${kind}_${size}.png" <&7 >"$tmp/show.out" &
    show_pid=$!
    for _ in $(seq 1 200); do grep -q ready "$tmp/show.out" 2>/dev/null && break; sleep 0.05; done
    zentu=$(median_ms capture_zentu)
    scrot_ms="n/a"; maim_ms="n/a"; ratio="n/a"; scrot_kib="n/a"
    if command -v scrot >/dev/null; then
      scrot_ms=$(median_ms capture_scrot)
      ratio=$(awk -v a="$scrot_ms" -v b="$zentu" 'BEGIN {printf "%.1f", a / b}')
      scrot_kib=$(( $(stat -c %s "$tmp/scrot.png") / 1024 ))
    fi
    command -v maim >/dev/null && maim_ms=$(median_ms capture_maim)
    echo "| $kind | $size | $zentu | $scrot_ms | $maim_ms | $ratio | $(( $(stat -c %s "$tmp/zentu.png") / 1024 )) | $scrot_kib |"
    exec 7>&-
    stop_xvfb
  done
done
