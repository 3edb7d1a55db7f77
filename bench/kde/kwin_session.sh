# shellcheck shell=bash
# Sourced by the KDE benchmarks: starts a private headless KWin (KDE Plasma 5.27, virtual
# backend, one output, 1280x720 unless told) with its own session bus, PipeWire and WirePlumber,
# in a fresh private directory `$tmp`, and sets the environment of a Plasma session for everything
# started after it. Everything it starts is ended by process id when the sourcing script exits.
# Needs `set -euo pipefail` and the repository as the working directory.
#   start_kwin_session [W H]      KWin's process id in $kwin_pid, WAYLAND_DISPLAY set
#   authorise_helper EXE...       names each executable in a .desktop file as the package names
#                                 /usr/bin/zentu-capture, and waits until KWin trusts them all

tmp=$(mktemp -d /tmp/zentu-kde-bench.XXXXXX)
chmod 700 "$tmp"
mkdir -p "$tmp/runtime" "$tmp/home/.local/share/applications" "$tmp/home/.config"
chmod 700 "$tmp/runtime"
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$tmp"
}
trap cleanup EXIT

start_kwin_session() {
  local width=${1:-1280} height=${2:-720}
  export XDG_RUNTIME_DIR="$tmp/runtime" HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/.local/share"
  export XDG_CONFIG_HOME="$tmp/home/.config" XDG_CACHE_HOME="$tmp/home/.cache"
  export XDG_STATE_HOME="$tmp/home/.state" XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland
  export XDG_MENU_PREFIX=plasma- QT_QPA_PLATFORM=wayland
  unset DISPLAY WAYLAND_DISPLAY

  # A session bus that starts no service by itself.
  cat >"$tmp/bus.conf" <<CONF
<busconfig><type>session</type><listen>unix:dir=$tmp/runtime</listen>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
CONF
  dbus-daemon --config-file="$tmp/bus.conf" --nofork --print-address=1 >"$tmp/bus.address" &
  pids+=($!)
  for _ in $(seq 1 100); do [ -s "$tmp/bus.address" ] && break; sleep 0.05; done
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$tmp/bus.address")
  export DBUS_SESSION_BUS_ADDRESS
  pipewire >/dev/null 2>&1 &
  pids+=($!)
  wireplumber >/dev/null 2>&1 &
  pids+=($!)
  # A copy of KWin carries no file capability (see tests/kde/kwin_session.h).
  cp /usr/bin/kwin_wayland "$tmp/kwin_wayland"
  "$tmp/kwin_wayland" --virtual --width "$width" --height "$height" --socket wayland-kde --no-lockscreen \
    --no-global-shortcuts --no-kactivities >/dev/null 2>&1 &
  kwin_pid=$!
  pids+=("$kwin_pid")
  for _ in $(seq 1 300); do [ -S "$tmp/runtime/wayland-kde" ] && break; sleep 0.05; done
  export WAYLAND_DISPLAY=wayland-kde
}

authorise_helper() {
  local exe
  for exe in "$@"; do
    sed "s|@CMAKE_INSTALL_FULL_BINDIR@/zentu-capture|$exe|" app/zentu-capture.desktop.in \
      >"$tmp/home/.local/share/applications/zentu-$(echo "$exe" | md5sum | cut -c1-12).desktop"
  done
  for _ in $(seq 1 100); do
    local trusted=yes
    for exe in "$@"; do
      [ "$("$exe" --check-accessibility 2>/dev/null)" = trusted ] || trusted=no
    done
    [ $trusted = yes ] && return 0
    sleep 0.1
  done
  echo "KWin did not authorise $*" >&2
  return 1
}
