#!/usr/bin/env bash
# The main job: installs what is missing, builds, and takes a real screenshot of the X display.
# When no display is reachable it starts a private Xvfb with a few windows of known content,
# captures that, and stops everything it started.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --run
bash scripts/build.sh zentu-capture zentu-testwin

bin=build/app/zentu-capture
testwin=build/tests/xclient/zentu-testwin
out=out
mkdir -p "$out"

started_pids=()
tmp=""
cleanup() {
  # Stops only what this script started, newest first, by process id.
  for ((k = ${#started_pids[@]} - 1; k >= 0; k--)); do kill "${started_pids[k]}" 2>/dev/null || true; done
  for pid in "${started_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -z "$tmp" ] || rm -rf "$tmp"
}
trap cleanup EXIT

if ! "$bin" --displaylist >/dev/null 2>&1; then
  echo "No X display reachable: starting a private Xvfb with three windows."
  tmp=$(mktemp -d)
  Xvfb -displayfd 5 -noreset -nolisten tcp -screen 0 1280x800x24 5>"$tmp/display" 2>"$tmp/xvfb.log" &
  started_pids+=($!)
  for _ in $(seq 1 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
  [ -s "$tmp/display" ] || { echo "Xvfb did not start:"; cat "$tmp/xvfb.log"; exit 1; }
  export DISPLAY=":$(head -n1 "$tmp/display")"
  # The windows live while their standard input stays open: a FIFO this script holds open.
  mkfifo "$tmp/keep"
  exec 7<>"$tmp/keep"
  # Each window is up before the next opens, so the stacking order is known.
  open_window() {
    local name=$1
    shift
    "$testwin" "$@" <&7 >"$tmp/$name" &
    started_pids+=($!)
    for _ in $(seq 1 100); do grep -q '^ready' "$tmp/$name" 2>/dev/null && break; sleep 0.05; done
  }
  open_window editor --geometry 600x400+40+40 --color 3366cc --class Editor --title "Blue editor"
  open_window viewer --geometry 500x300+400+300 --pattern --class Viewer --title "Colour bars"
  open_window host --geometry 300x200+150+450 --color ff00ff --class Zentu --title "Host window (left out)"
fi

echo "== display ${DISPLAY:-} =="
echo "accessibility: $("$bin" --check-accessibility)"
echo "displays:      $("$bin" --displaylist)"
echo "windows:       $("$bin" --windowlist)"
"$bin" > "$out/screenshot.png"
echo "screenshot:    $(pwd)/$out/screenshot.png ($(stat -c %s "$out/screenshot.png") bytes)"
