#!/usr/bin/env bash
# Single shot on a private headless KWin (KDE Plasma 5.27, virtual backend, 1280x720), process
# start to PNG written, against KDE's own `spectacle -b -n -f -o FILE` in the same run; then the
# CPU a running stream costs while the screen is still (KWin's virtual backend sends no screen-cast
# frame, so the stream takes paced KWin screenshots), the helper's own and KWin's. Prints markdown
# tables of medians.
#   bench/kde/bench_kde.sh [runs] [idle seconds]   (after scripts/build.sh and
#   scripts/install-deps.sh --bench)
# The helper runs stripped, as the Debian package installs it: KWin hashes the executable of a
# client it authorises (SHA-256 of the file and of /proc/PID/exe) when it first connects, which
# for the 37 MB debug build costs more than the capture; the unstripped build is timed too.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-9}
idle=${2:-10}
[ -x build/app/zentu-capture ] || { echo "build first: build/app/zentu-capture"; exit 1; }
command -v spectacle >/dev/null || { echo "install kde-spectacle (scripts/install-deps.sh --bench)"; exit 1; }

source bench/kde/kwin_session.sh
start_kwin_session 1280 720

# The helper as the package installs it (stripped), and the build itself.
cp build/app/zentu-capture "$tmp/zentu-capture"
strip "$tmp/zentu-capture"
authorise_helper "$tmp/zentu-capture" "$PWD/build/app/zentu-capture"
# A window of known pixels, so the screen is not all black.
build/tests/wlclient/zentu-wltestwin --quadrants --size 800x500 >/dev/null 2>&1 &
pids+=($!)
sleep 1

source bench/common/median_ms.sh
stripped() { "$tmp/zentu-capture" >"$tmp/zentu.png"; }
unstripped() { build/app/zentu-capture >"$tmp/zentu-debug.png"; }
kde_spectacle() { spectacle -b -n -f -o "$tmp/spectacle.png"; }

z=$(median_ms stripped); d=$(median_ms unstripped); s=$(median_ms kde_spectacle)
echo "| output | zentu-capture ms (stripped) | zentu-capture ms (37 MB debug build) | spectacle -b -n -f ms | spectacle / zentu-capture |"
echo "|---|---|---|---|---|"
echo "| 1280x720 | $z | $d | $s | $(awk -v a="$s" -v b="$z" 'BEGIN {printf "%.1f", a / b}') |"
echo

# CPU time (user + system) of a process so far, in clock ticks.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
display=$("$tmp/zentu-capture" --displaylist | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["id"])')
mkfifo "$tmp/commands"
"$tmp/zentu-capture" --server <"$tmp/commands" >/dev/null 2>"$tmp/server.err" &
server=$!
pids+=("$server")
exec 3>"$tmp/commands"
echo "| stream rectangle | path | zentu-capture % of a core, still screen | KWin % of a core, same time |"
echo "|---|---|---|---|"
for rect in "0 0 1280 720 1280 720" "100 100 400 300 400 300"; do
  echo "streamstart $display $rect" >&3
  echo "streamframe" >&3
  sleep 3
  z0=$(ticks "$server"); k0=$(ticks "$kwin_pid")
  sleep "$idle"
  z1=$(ticks "$server"); k1=$(ticks "$kwin_pid")
  path=cast
  grep -q "KWin.s screenshots instead" "$tmp/server.err" && path="KWin screenshots, 100 ms to 1 s apart"
  echo "| ${rect% * *} | $path | $(awk -v t=$((z1 - z0)) -v hz="$hz" -v s="$idle" 'BEGIN {printf "%.1f", 100 * t / hz / s}') | $(awk -v t=$((k1 - k0)) -v hz="$hz" -v s="$idle" 'BEGIN {printf "%.1f", 100 * t / hz / s}') |"
  echo "streamstop" >&3
done
exec 3>&-
wait "$server" 2>/dev/null || true
