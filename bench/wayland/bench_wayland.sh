#!/usr/bin/env bash
# Single shot on headless sway, process start to PNG written, against grim (PNG) and `grim -t ppm`
# (no encoding), with a realistic frame shown 1:1 by swaybg; then the CPU a running stream costs
# while the screen is idle. Prints markdown tables of medians.
#   [FRAMES=dir] bench/wayland/bench_wayland.sh [runs]   (after scripts/build.sh and
#   install-deps.sh --bench; FRAMES defaults to ../shared/frames)
#   ZENTU_BASELINE=/path/to/older/zentu-capture   also time an older build beside this one
#   ZENTU_SIZES="1920x1080"                        the output sizes (default 1920x1080 3840x2160)
# As root it runs sway and the tools as the unprivileged user the tests use (sway refuses root).
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-9}
frames=${FRAMES:-../shared/frames}
user=zentu-wayland
[ -x build/app/zentu-capture ] || { echo "build first: build/app/zentu-capture"; exit 1; }

tmp=$(mktemp -d /tmp/zentu-wayland-bench.XXXXXX)
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  id "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
  chown "$user:" "$tmp"
  as_user=(setpriv --reuid="$user" --regid="$user" --clear-groups)
fi
chmod 700 "$tmp"
cp build/app/zentu-capture "$tmp/"
baseline=${ZENTU_BASELINE:-}
[ -z "$baseline" ] || cp "$baseline" "$tmp/zentu-baseline"
sway_pid=""
bg_pid=""
cleanup() {
  for pid in $bg_pid $sway_pid; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

run() { "${as_user[@]}" env XDG_RUNTIME_DIR="$tmp" WAYLAND_DISPLAY="$wl" "$@"; }

start_sway() {
  printf 'output HEADLESS-1 resolution %s position 0 0\ndefault_border none\n' "$1" >"$tmp/sway.conf"
  chmod 644 "$tmp/sway.conf"
  "${as_user[@]}" env -u WAYLAND_DISPLAY -u DISPLAY XDG_RUNTIME_DIR="$tmp" HOME="$tmp" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$tmp/sway.conf" >/dev/null 2>&1 &
  sway_pid=$!
  wl=""
  for _ in $(seq 1 200); do
    wl=$(cd "$tmp" && ls wayland-[0-9]* 2>/dev/null | grep -v lock | head -n1 || true)
    [ -n "$wl" ] && break
    sleep 0.05
  done
}
stop_sway() {
  for pid in $bg_pid $sway_pid; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  bg_pid=""; sway_pid=""
}

# median_ms: the median wall time of a command over $runs runs.
source bench/common/median_ms.sh

zentu() { run "$tmp/zentu-capture" >"$tmp/zentu.png"; }
zentu_baseline() { run "$tmp/zentu-baseline" >"$tmp/baseline.png"; }
grim_png() { run grim "$tmp/grim.png"; }
grim_ppm() { run grim -t ppm "$tmp/grim.ppm"; }

echo "| frame | size | zentu-capture ms | grim ms | grim -t ppm ms | zentu / ppm | zentu PNG KiB | grim PNG KiB | same pixels as grim | baseline ms | baseline / zentu |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
for size in ${ZENTU_SIZES:-1920x1080 3840x2160}; do
  for kind in text colour; do
    start_sway "$size"
    cp "$frames/${kind}_${size}.png" "$tmp/frame.png"; chmod 644 "$tmp/frame.png"
    run swaybg -o '*' -i "$tmp/frame.png" -m center >/dev/null 2>&1 &
    bg_pid=$!
    sleep 1
    z=$(median_ms zentu); g=$(median_ms grim_png); p=$(median_ms grim_ppm)
    b=n/a; b_ratio=n/a
    if [ -n "$baseline" ]; then
      b=$(median_ms zentu_baseline)
      b_ratio=$(awk -v a="$b" -v c="$z" 'BEGIN {printf "%.2f", a / c}')
    fi
    ratio=$(awk -v a="$z" -v b="$p" 'BEGIN {printf "%.2f", a / b}')
    same=$(python3 bench/wayland/same_pixels.py "$tmp/zentu.png" "$tmp/grim.ppm")
    echo "| $kind | $size | $z | $g | $p | $ratio | $(( $(stat -c %s "$tmp/zentu.png") / 1024 )) | $(( $(stat -c %s "$tmp/grim.png") / 1024 )) | $same | $b | $b_ratio |"
    stop_sway
  done
done

# A stream of a 1280x720 rectangle of a 1920x1080 output, in process (bench_wayland_stream): CPU
# time of the whole process while a window over the rectangle rests, then while it repaints on
# every frame the compositor shows.
for tool in build/bench/wayland/bench_wayland_stream build/tests/wlclient/zentu-wltestwin; do
  [ -x "$tool" ] || { echo "build first: $tool"; exit 1; }
  cp "$tool" "$tmp/"
done
echo
echo "| stream 1280x720 | seconds | frames | frames/s | CPU ms | CPU ms per frame | CPU % of a core |"
echo "|---|---|---|---|---|---|---|"
start_sway 1920x1080
for mode in idle animating; do
  args=(--color 336699)
  [ "$mode" = animating ] && args+=(--animate)
  run "$tmp/zentu-wltestwin" "${args[@]}" >/dev/null 2>&1 &
  client_pid=$!
  sleep 1
  read -r secs frames fps cpu perframe < <(run "$tmp/bench_wayland_stream" 10 0 0 1280 720)
  share=$(awk -v c="$cpu" -v s="$secs" 'BEGIN {printf "%.2f", c / (s * 10)}')
  echo "| $mode | $secs | $frames | $fps | $cpu | $perframe | $share |"
  kill "$client_pid"; wait "$client_pid" 2>/dev/null || true
done
stop_sway
