#!/usr/bin/env bash
# Checks that includes point one way only, downwards, and that the Wayland backends stay apart:
# prints every include that breaks a rule and fails when there is one.
#   check-layers.sh [SOURCE_DIR]
#
# Layers, highest first: app, server -> scrolling -> analysis, stream, protocol -> capture. Inside
# capture/: capture/common knows no platform; in capture/wayland/ no backend (wlroots/, kwin/,
# portal/) includes another, dbus/ and pipewire/ include no backend and not each other, and the
# folder's root includes of a backend only its entry header (*_backend.h).
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
broken=0

# forbid FOLDER PATTERN REASON: no file under FOLDER includes a path matching PATTERN.
forbid() {
  local found
  [ -d "$1" ] || return 0
  found=$(grep -rnE "#include \"($2)" "$1" --include='*.cpp' --include='*.h' || true)
  if [ -n "$found" ]; then
    echo "$3:"
    echo "$found" | sed 's/^/  /'
    broken=1
  fi
}

forbid server 'app/' "server/ includes the app above it"
forbid scrolling 'app/|server/' "scrolling/ includes a front end above it"
for layer in analysis stream protocol; do
  forbid "$layer" 'app/|server/|scrolling/' "$layer/ includes a layer above it"
done
forbid capture 'app/|server/|scrolling/|analysis/|stream/|protocol/' "capture/ includes a layer above it"
forbid capture/common 'capture/(x11|wayland|fake|encode|runtime)/' "capture/common/ includes a platform"
forbid capture/wayland/dbus 'capture/wayland/(wlroots|kwin|portal|pipewire)/' "dbus/ includes a backend or PipeWire"
forbid capture/wayland/pipewire 'capture/wayland/(wlroots|kwin|portal|dbus)/' "pipewire/ includes a backend or D-Bus"
for backend in wlroots kwin portal; do
  others=$(echo wlroots kwin portal | tr ' ' '\n' | grep -vx "$backend" | paste -sd'|')
  forbid "capture/wayland/$backend" "capture/wayland/($others)/" "the $backend backend includes another backend"
done
shopt -s nullglob
root_files=(capture/wayland/*.cpp capture/wayland/*.h)
found=""
if [ "${#root_files[@]}" -gt 0 ]; then
  found=$(grep -nE '#include "capture/wayland/(wlroots|kwin|portal)/' "${root_files[@]}" |
    grep -vE '/[a-z]+_backend\.h"' || true)
fi
if [ -n "$found" ]; then
  echo "the root of capture/wayland/ includes a backend's inner file:"
  echo "$found" | sed 's/^/  /'
  broken=1
fi

if [ "$broken" -ne 0 ]; then
  exit 1
fi
echo "every include points downwards; no backend includes another"
