#!/usr/bin/env bash
# Times the scrolling capture of a GTK 3 text view with overlay scrollbars: mousepad showing a
# 300-line text in an 800x600 window on a private Xvfb, at GDK_SCALE 1 and 2, the wheel over its
# trough (where GTK animates each click from where the last began, so a burst of clicks moves it
# about one click). Each run starts mousepad afresh (at the top of the text) and prints a markdown
# row: scale, how the capture ended, rows, turns, seconds. Two helpers given are run alternately,
# so that the machine's load falls on both alike.
#   bench/scroll/text_view_turns.sh [runs] [helper...]   (after scripts/build.sh; default 3 runs
#   of build/app/zentu-capture)
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-3}
shift || true
helpers=("$@")
[ ${#helpers[@]} -gt 0 ] || helpers=(build/app/zentu-capture)
for program in mousepad Xvfb; do
  command -v $program >/dev/null || { echo "install $program (scripts/install-deps.sh)"; exit 1; }
done
tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
awk '{ printf "%03d %s\n", NR, substr($0, 5) } END {}' tests/e2e_apps/long_text.txt \
  tests/e2e_apps/long_text.txt tests/e2e_apps/long_text.txt | head -300 > "$tmp/text.txt"

# Starts Xvfb on a display it picks itself at 1024x768 times the scale; sets $display.
start_xvfb() {
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 "$((1024 * $1))x$((768 * $1))x24" -nolisten tcp 2>/dev/null &
  pids+=($!)
  read -r -u "$fd" number
  display=":$number"
}

# Starts mousepad on $display at GDK_SCALE=$1 with a fresh settings directory; sets $editor.
start_mousepad() {
  local home="$tmp/home-$RANDOM"
  mkdir -p "$home/config/glib-2.0/settings"
  printf '[org/xfce/mousepad/state/window]\nwidth=800\nheight=600\n' \
    > "$home/config/glib-2.0/settings/keyfile"
  DISPLAY=$display HOME=$home XDG_CONFIG_HOME=$home/config GSETTINGS_BACKEND=keyfile GDK_SCALE=$1 \
    DBUS_SESSION_BUS_ADDRESS=unix:path=$home/no-bus GTK_USE_PORTAL=0 NO_AT_BRIDGE=1 \
    mousepad "$tmp/text.txt" >/dev/null 2>&1 &
  editor=$!
  pids+=($editor)
  sleep 4
}

echo "| helper | scale | ended | rows | turns | seconds |"
echo "|---|---|---|---|---|---|"
for scale in 1 2; do
  start_xvfb $scale
  for ((run = 0; run < runs; ++run)); do
    for helper in "${helpers[@]}"; do
      start_mousepad $scale
      start=$(date +%s.%N)
      DISPLAY=$display "$helper" --scroll-capture > "$tmp/out.png" 2> "$tmp/err.txt" || true
      end=$(date +%s.%N)
      kill "$editor"; wait "$editor" 2>/dev/null || true
      done_line=$(grep "scroll capture done" "$tmp/err.txt" || echo "none")
      rows=$(sed -n 's/.*done: \([0-9]*\) rows.*/\1/p' <<< "$done_line")
      turns=$(sed -n 's/.* \([0-9]*\) steps\{0,1\},.*/\1/p' <<< "$done_line")
      ended=$(sed -n 's/.*stopped because //p' <<< "$done_line")
      printf '| %s | %d | %s | %s | %s | %.1f |\n' "$helper" "$scale" "$ended" "$rows" "$turns" \
        "$(echo "$end - $start" | bc)"
    done
  done
done
