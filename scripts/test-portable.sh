#!/usr/bin/env bash
# Proof that the portable build runs where the Debian package cannot: out/portable/zentu-capture
# inside a minimal Debian 11 root and a minimal Debian 13 root (nothing but the libxcb libraries),
# against a private Xvfb of this machine reached through its socket, gives the same PNG, window
# list and server reply as the native build; without libwayland-client it says so in one line and
# captures through X11; and the npm tarballs in out/npm/ install offline into an empty folder,
# where a small host takes a screenshot without being told where the helper is.
#   scripts/test-portable.sh      (after scripts/build.sh and scripts/portable.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/portable-roots.sh

native=build/app/zentu-capture
testwin=build/tests/xclient/zentu-testwin
portable=out/portable/zentu-capture
for file in "$native" "$testwin" "$portable"; do
  [ -x "$file" ] || { echo "test-portable: $file is missing (build it first)" >&2; exit 1; }
done

started_pids=()
tmp=""
cleanup() {
  # Stops only what this script started, newest first, by process id.
  for ((k = ${#started_pids[@]} - 1; k >= 0; k--)); do kill "${started_pids[k]}" 2>/dev/null || true; done
  for pid in "${started_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -z "$tmp" ] || [ -n "$keep" ] || rm -rf "$tmp"
}
trap cleanup EXIT
tmp=$(mktemp -d)
keep="${ZENTU_KEEP_TEST_FILES:-}"
failures=0
check() {
  local what="$1"
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}

Xvfb -displayfd 5 -noreset -nolisten tcp -screen 0 1280x800x24 5>"$tmp/display" 2>"$tmp/xvfb.log" &
started_pids+=($!)
for _ in $(seq 1 200); do [ -s "$tmp/display" ] && break; sleep 0.05; done
[ -s "$tmp/display" ] || { echo "Xvfb did not start:"; cat "$tmp/xvfb.log"; exit 1; }
display=":$(head -n1 "$tmp/display")"
mkfifo "$tmp/keep"
exec 7<>"$tmp/keep"
open_window() {
  local name=$1
  shift
  DISPLAY="$display" "$testwin" "$@" <&7 >"$tmp/$name.out" &
  started_pids+=($!)
  for _ in $(seq 1 200); do grep -q '^ready' "$tmp/$name.out" 2>/dev/null && break; sleep 0.05; done
}
open_window editor --geometry 600x400+40+40 --color 3366cc --class Editor --title "Blue editor"
open_window viewer --geometry 500x300+400+300 --pattern --class Viewer --title "Colour bars"
# The host's window, left out of every capture, overlaps no other window: what lies under an
# excluded window is painted from the other windows' contents, which may still be repainting
# after an earlier capture (a matter of timing, not of the build).
open_window host --geometry 300x150+950+620 --color ff00ff --class Zentu --title "Host window"

# What each run does: a single shot, the window list, and a capture request in server mode.
display_id=$(env -i DISPLAY="$display" "$native" --displaylist | sed -n 's/^\[{"id":\([0-9]*\),.*/\1/p')
capture_all() {
  local prefix="$1"
  shift
  "$@" >"$tmp/$prefix.png"
  "$@" --windowlist >"$tmp/$prefix.json"
  printf '%s\n' "$display_id" | "$@" --server >"$tmp/$prefix.reply"
}
capture_all native env -i DISPLAY="$display" "$native"
[ "$(head -c 8 "$tmp/native.png" | od -An -tx1 | tr -d ' ')" = "89504e470d0a1a0a" ] ||
  { echo "the native build gave no PNG" >&2; exit 1; }

same_as_native() {
  local prefix="$1" kind
  for kind in png json reply; do
    cmp -s "$tmp/native.$kind" "$tmp/$prefix.$kind" || return 1
  done
}

for suite in bullseye trixie; do
  root="$(portable_test_root "$suite")"
  mkdir -p "$root/opt/zentu"
  cp "$portable" "$root/opt/zentu/zentu-capture"
  capture_all "$suite" debian_root_run "$root" env -i DISPLAY="$display" /opt/zentu/zentu-capture
  check "Debian $suite minimal root: same PNG, window list and server reply as the native build" \
    same_as_native "$suite"
done

# A Wayland session named without libwayland-client installed: one line, then X11 (XWayland).
root="$(portable_test_root bullseye)"
debian_root_run "$root" env -i DISPLAY="$display" WAYLAND_DISPLAY=wayland-zentu-test \
  XDG_RUNTIME_DIR=/tmp /opt/zentu/zentu-capture >"$tmp/nowayland.png" 2>"$tmp/nowayland.err"
check "without libwayland-client: the reason in one line and the X11 screenshot" \
  bash -c '[ "$(cat "$1")" = "zentu-capture: Wayland needs libwayland-client.so.0, which is not installed; capturing through X11" ] &&
    cmp -s "$2" "$3"' _ "$tmp/nowayland.err" "$tmp/native.png" "$tmp/nowayland.png"

# The npm packages: an empty folder, no network, no path given to the client.
client_tarball=$(ls out/npm/zentu-capture-[0-9]*.tgz)
platform_tarball=$(ls out/npm/zentu-capture-linux-*.tgz)
mkdir "$tmp/host"
(
  cd "$tmp/host"
  npm init -y >/dev/null
  npm install --offline --no-audit --no-fund --loglevel=error "$OLDPWD/$client_tarball" \
    "$OLDPWD/$platform_tarball" >/dev/null
)
cat >"$tmp/host/shot.mjs" <<'JS'
import { writeFileSync } from 'node:fs';
import { locateBinary, ZentuCapture } from 'zentu-capture';

const zc = await ZentuCapture.start();
writeFileSync(process.argv[2], await zc.screenshot());
await zc.close();
console.log(locateBinary());
JS
helper=$(cd "$tmp/host" && env -i PATH=/usr/bin:/bin HOME="$tmp" DISPLAY="$display" \
  "$(command -v node)" shot.mjs "$tmp/npm.png")
check "npm install --offline of out/npm/ brings the helper, found in $(basename "$(dirname "$(dirname "$helper")")")" \
  bash -c '[[ "$1" == "$2"/node_modules/@zentu/capture-linux-*/bin/zentu-capture ]]' _ "$helper" "$tmp/host"
check "the host's screenshot through the npm packages equals the native build's" \
  cmp -s "$tmp/native.png" "$tmp/npm.png"

[ "$failures" -eq 0 ] || { echo "test-portable: $failures check(s) failed" >&2; exit 1; }
echo "test-portable: all checks passed"
