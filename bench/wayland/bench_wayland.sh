#!/usr/bin/env bash
# Single shot on headless sway, process start to PNG written, against grim (PNG) and `grim -t ppm`
# (no encoding), with a realistic frame shown 1:1 by swaybg; then the CPU a running stream costs
# while the screen is idle. Prints markdown tables of medians.
#   [FRAMES=dir] bench/wayland/bench_wayland.sh [runs]   (after scripts/build.sh and
#   install-deps.sh --bench; FRAMES defaults to ../shared/frames)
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

# Median wall time in milliseconds of a command run $runs times.
median_ms() {
  local samples=()
  for _ in $(seq 1 "$runs"); do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    samples+=($(((t1 - t0) / 1000)))
  done
  printf '%s\n' "${samples[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1000}'
}

zentu() { run "$tmp/zentu-capture" >"$tmp/zentu.png"; }
grim_png() { run grim "$tmp/grim.png"; }
grim_ppm() { run grim -t ppm "$tmp/grim.ppm"; }

echo "| frame | size | zentu-capture ms | grim ms | grim -t ppm ms | zentu / ppm | zentu PNG KiB | grim PNG KiB |"
echo "|---|---|---|---|---|---|---|---|"
for size in 1920x1080 3840x2160; do
  for kind in text colour; do
    start_sway "$size"
    cp "$frames/${kind}_${size}.png" "$tmp/frame.png"; chmod 644 "$tmp/frame.png"
    run swaybg -o '*' -i "$tmp/frame.png" -m center >/dev/null 2>&1 &
    bg_pid=$!
    sleep 1
    z=$(median_ms zentu); g=$(median_ms grim_png); p=$(median_ms grim_ppm)
    ratio=$(awk -v a="$z" -v b="$p" 'BEGIN {printf "%.2f", a / b}')
    echo "| $kind | $size | $z | $g | $p | $ratio | $(( $(stat -c %s "$tmp/zentu.png") / 1024 )) | $(( $(stat -c %s "$tmp/grim.png") / 1024 )) |"
    stop_sway
  done
done

# A stream of a 1280x720 rectangle while nothing on screen changes: CPU seconds of the whole
# process over the idle spell, from /proc/PID/stat (utime + stime, in clock ticks).
echo
echo "| stream | idle seconds | CPU ms | CPU % of a core |"
echo "|---|---|---|---|"
start_sway 1920x1080
run swaybg -o '*' -i "$tmp/frame.png" -m center >/dev/null 2>&1 &
bg_pid=$!
sleep 1
mkfifo "$tmp/in"; chmod 666 "$tmp/in"
run "$tmp/zentu-capture" --server <"$tmp/in" >/dev/null 2>&1 &
server_pid=$!
exec 8>"$tmp/in"
id=$(run "$tmp/zentu-capture" --displaylist | sed 's/.*"id":\([0-9]*\).*/\1/')
echo "streamstart $id 0 0 1280 720 1280 720" >&8
sleep 2
ticks() { awk '{print $14 + $15}' "/proc/$server_pid/stat"; }
idle=10
t0=$(ticks); sleep "$idle"; t1=$(ticks)
hz=$(getconf CLK_TCK)
awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$idle" 'BEGIN {ms = d * 1000 / hz; printf "| 1280x720 of 1920x1080 | %d | %.0f | %.2f |\n", s, ms, ms / (s * 10)}'
exec 8>&-
wait "$server_pid" 2>/dev/null || true
