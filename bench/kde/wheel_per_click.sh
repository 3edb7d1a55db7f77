#!/usr/bin/env bash
# How far Qt (qmlscene), GTK 3 (zenity), Chromium and Firefox scroll their page for one wheel
# click, and for three, of the helper's `scroll` command on a private headless KWin (KDE Plasma
# 5.27), against one notch of a real wheel under Xvfb (the X buttons 4 and 5 the helper sends
# there). Prints a markdown table of medians (bench/kde/wheel_distance.py does the measuring).
#   bench/kde/wheel_per_click.sh [turns per cell] [apps...]   (after scripts/build.sh and
#   scripts/install-deps.sh --bench; apps: qt gtk chromium firefox). ZENTU_BENCH_HELPER=PATH
#   measures another build of the helper instead of build/app/zentu-capture.
set -euo pipefail
cd "$(dirname "$0")/../.."
helper=$(realpath "${ZENTU_BENCH_HELPER:-build/app/zentu-capture}")
[ -x "$helper" ] || { echo "build first: $helper"; exit 1; }
for program in qmlscene zenity chromium firefox-esr Xvfb; do
  command -v $program >/dev/null || { echo "install $program (scripts/install-deps.sh --bench)"; exit 1; }
done

# Taller than usual, so that three clicks of every app leave much of the page in view.
width=1280 height=1200
source bench/kde/kwin_session.sh
start_kwin_session $width $height
# Stripped, as the package installs it: KWin hashes an authorised client's executable when it
# connects, which for the debug build takes longer than a scroll.
cp "$helper" "$tmp/zentu-capture"
strip "$tmp/zentu-capture"
authorise_helper "$tmp/zentu-capture"
/usr/bin/python3 bench/kde/wheel_distance.py "$tmp/zentu-capture" ${width}x$height "$@"
