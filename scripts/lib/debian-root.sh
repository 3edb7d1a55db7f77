# Cached Debian roots made with debootstrap, for the tests that run the helper on other Debian
# releases. Source this file; it defines functions and changes nothing by itself.
#
#   debian_root_minbase SUITE          prints the path of a pristine minbase root of SUITE
#                                      (made once, then reused; callers never change it)
#   debian_root_derived NAME SUITE PACKAGES...
#                                      prints the path of a root made from a copy of SUITE's
#                                      minbase with PACKAGES installed; remade when the list changes
#   debian_root_run ROOT COMMAND...    runs COMMAND inside ROOT with /proc, /sys, /dev, /dev/pts,
#                                      /dev/shm and /tmp/.X11-unix bound in, and unbinds them after;
#                                      directories named in $DEBIAN_ROOT_EXTRA_BINDS (separated by
#                                      colons) are bound in at the same path too
#   debian_root_wayland_suites NAME PREPARE LABELS [PROGRAMS...] -- CTEST_ARGS...
#                                      from a checkout's top folder with a build tree: makes the
#                                      root with the function PREPARE (which prints its path),
#                                      checks that the Wayland suites' programs (and PROGRAMS)
#                                      find every library inside it, then runs ctest on the build
#                                      tree inside it with the labels LABELS (a regex) and
#                                      CTEST_ARGS, in a clean environment; NAME starts its lines
#
# The cache lives in $ZENTU_ROOT_CACHE (default ~/.cache/zentu-capture/roots), outside any
# checkout, so worktrees and later runs share it. A lock per root lets concurrent callers wait
# for one another instead of bootstrapping twice.

ZENTU_ROOT_CACHE="${ZENTU_ROOT_CACHE:-${HOME:-/root}/.cache/zentu-capture/roots}"
ZENTU_DEBIAN_MIRROR="${ZENTU_DEBIAN_MIRROR:-http://deb.debian.org/debian}"

source "$(dirname "${BASH_SOURCE[0]}")/as-root.sh"

_debian_root_ensure_tools() {
  command -v debootstrap >/dev/null && return 0
  DEBIAN_FRONTEND=noninteractive as_root apt-get -o DPkg::Lock::Timeout=600 install \
    -y -qq --no-install-recommends debootstrap >&2
}

# Undoes the binds a run that was killed left below ROOT, and fails when any stays: removing the
# root must never reach through a bind into the host's /dev or a checkout.
_debian_root_unbind_leftovers() {
  local root
  root="$(realpath -m "$1")"
  local target
  # Field 5 of mountinfo is the mount point; deepest first.
  for target in $(awk -v r="$root" '$5 == r || index($5, r "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r); do
    as_root umount -l "$target" 2>/dev/null || true
  done
  if awk -v r="$root" '$5 == r || index($5, r "/") == 1 { found = 1 } END { exit !found }' /proc/self/mountinfo; then
    echo "debian root: something is still mounted below $root; not removing it" >&2
    return 1
  fi
}

debian_root_minbase() {
  local suite="$1"
  local root="$ZENTU_ROOT_CACHE/$suite-minbase"
  mkdir -p "$ZENTU_ROOT_CACHE"
  (
    flock 9
    if [ ! -f "$root/.zentu-complete" ]; then
      _debian_root_ensure_tools
      _debian_root_unbind_leftovers "$root" || exit 1
      as_root rm -rf "$root"
      echo "debootstrap: making a minimal $suite root in $root (a few minutes, once)" >&2
      as_root debootstrap --variant=minbase "$suite" "$root" "$ZENTU_DEBIAN_MIRROR" >&2
      as_root touch "$root/.zentu-complete"
    fi
  ) 9>"$ZENTU_ROOT_CACHE/$suite-minbase.lock"
  echo "$root"
}

debian_root_derived() {
  local name="$1" suite="$2"
  shift 2
  local root="$ZENTU_ROOT_CACHE/$name"
  local wanted
  wanted="$suite $*"
  local base
  base="$(debian_root_minbase "$suite")"
  (
    flock 9
    if [ ! -f "$root/.zentu-complete" ] || [ "$(cat "$root/.zentu-complete")" != "$wanted" ]; then
      _debian_root_unbind_leftovers "$root" || exit 1
      as_root rm -rf "$root"
      echo "debian root: installing into $root: $*" >&2
      as_root cp -a "$base" "$root"
      as_root rm -f "$root/.zentu-complete"
      cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
      if [ "$#" -gt 0 ]; then
        # A rolling suite's Release file carries a Valid-Until a week ahead; a mirror that serves
        # a snapshot taken earlier has passed it, and apt would refuse every list.
        echo 'Acquire::Check-Valid-Until "false";' |
          as_root tee "$root/etc/apt/apt.conf.d/99zentu-release-expiry" >/dev/null
        debian_root_run "$root" env DEBIAN_FRONTEND=noninteractive apt-get update -qq >&2
        debian_root_run "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
          --no-install-recommends "$@" >&2
        debian_root_run "$root" apt-get clean >&2
      fi
      echo "$wanted" | as_root tee "$root/.zentu-complete" >/dev/null
    fi
  ) 9>"$ZENTU_ROOT_CACHE/$name.lock"
  echo "$root"
}

# Binds what programs inside the root need and runs the command with chroot; the binds are
# undone however the command ends. /tmp/.X11-unix lets a program inside reach an X server of the
# host through its socket; the extra binds let it reach e.g. a build tree at its own path.
debian_root_run() {
  local root="$1"
  shift
  (
    local mounted=()
    cleanup() {
      local i
      for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        as_root umount -l "${mounted[$i]}" 2>/dev/null || true
      done
    }
    trap cleanup EXIT
    # A signal ends the subshell through exit, so the binds are undone then too.
    trap 'exit 130' INT
    trap 'exit 143' TERM HUP
    local target
    for target in proc sys dev dev/pts dev/shm tmp/.X11-unix; do
      [ -e "/$target" ] || continue
      as_root mkdir -p "$root/$target"
      as_root mount --bind "/$target" "$root/$target"
      mounted+=("$root/$target")
    done
    local extra
    local -a extras=()
    IFS=: read -r -a extras <<<"${DEBIAN_ROOT_EXTRA_BINDS:-}"
    for extra in "${extras[@]}"; do
      [ -n "$extra" ] || continue
      extra="$(realpath "$extra")"
      as_root mkdir -p "$root$extra"
      as_root mount --bind "$extra" "$root$extra"
      mounted+=("$root$extra")
    done
    as_root chroot "$root" "$@"
  )
}

debian_root_wayland_suites() {
  local name="$1" prepare="$2" labels="$3"
  shift 3
  local checkout
  checkout="$(pwd -P)"
  if [ ! -f build/CTestTestfile.cmake ]; then
    echo "$name: no build tree in $checkout/build (run scripts/build.sh first)" >&2
    return 1
  fi
  local root
  root="$("$prepare")"
  local -a programs=(build/app/zentu-capture build/tests/wlclient/zentu-wltestwin
    build/tests/wlclient/zentu-wlkeyboard build/tests/e2e_wayland/wayland_wlroots_tests
    build/tests/e2e_wayland/wayland_real_apps_tests build/tests/gnome/*_tests)
  while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
    programs+=("$1")
    shift
  done
  [ "$#" -eq 0 ] || shift
  # A library our programs need that the root lacks would fail every test in a way that hides why.
  local missing
  missing="$(DEBIAN_ROOT_EXTRA_BINDS="$checkout" debian_root_run "$root" \
    sh -c 'cd "$1" && shift && for p in "$@"; do ldd "$p" | sed -n "s|^|$p: |; /not found/p"; done' \
    sh "$checkout" "${programs[@]}")"
  if [ -n "$missing" ]; then
    echo "$name: libraries missing in the root $root:" >&2
    echo "$missing" >&2
    return 1
  fi
  echo "$name: running the Wayland suites inside the root ($root)"
  # A clean environment: nothing of the host's desktop (DISPLAY, WAYLAND_DISPLAY, the session bus)
  # may reach the tests inside. CI stays, so a missing compositor fails there instead of skipping.
  DEBIAN_ROOT_EXTRA_BINDS="$checkout" debian_root_run "$root" \
    env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 CI="${CI:-}" \
    sh -c 'cd "$1/build" && shift && exec ctest --output-on-failure --timeout 600 "$@"' \
    sh "$checkout" -L "$labels" "$@"
}
