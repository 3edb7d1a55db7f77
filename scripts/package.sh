#!/usr/bin/env bash
# Builds the Debian package (and its debug symbols) from a copy of the checkout, lints it and
# checks it:
#  - lintian --pedantic finds no error and no warning;
#  - Depends is what dpkg-shlibdeps computes for the binary, with no test-only library in it;
#  - the -dev packages whose headers the build included are exactly the library build
#    dependencies that debian/control names;
#  - the binary extracted into a scratch root prints the changelog's version, takes a screenshot
#    of a private Xvfb, and its manual page renders without warnings and names files that exist.
# The packages are left in out/ (or the folder given); the checkout and its parent stay clean.
#   scripts/package.sh [output folder]
set -euo pipefail
# A folder given is taken relative to where the script was called from.
outdir=$(realpath -m "${1:-$(dirname "$0")/../out}")
cd "$(dirname "$0")/.."
checkout=$(pwd)

fail() {
  echo "package check FAILED: $*" >&2
  exit 1
}

# --- what the build and the check need -------------------------------------------------------
source scripts/lib/as-root.sh
export DEBIAN_FRONTEND=noninteractive
apt_get() { as_root apt-get -o DPkg::Lock::Timeout=600 -qq "$@"; }
tools=(dpkg-dev lintian man-db xvfb git)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ] || ! dpkg-checkbuilddeps debian/control 2>/dev/null; then
  apt_get update
  [ "${#missing[@]}" -eq 0 ] || apt_get install -y --no-install-recommends "${missing[@]}"
  # Exactly the Build-Depends of debian/control.
  apt_get build-dep -y --no-install-recommends ./
fi

version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)

# --- a copy of the checkout in a scratch folder ----------------------------------------------
# The folder's name is fixed for a checkout, so ccache finds the objects of the last package
# build (the paths are part of the compiler flags); a lock keeps two runs of one checkout apart.
work=${TMPDIR:-/tmp}/zentu-capture-package.$(printf %s "$checkout" | md5sum | cut -c1-8)
exec 9>"$work.lock"
flock -w 1800 9 || fail "another package build of this checkout holds $work.lock"
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
rm -rf "$work"
# Readable by all: man drops root's privileges before it reads a page.
mkdir -m 755 -p "$work/src"
src=$work/src/zentu-capture-$version
mkdir "$src"
# Tracked and new files as they are in the working tree; build folders and other ignored
# files stay behind.
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
  tar --null -T - -cf - | tar -xf - -C "$src"

# --- the build ---------------------------------------------------------------------------------
export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-parallel=2}
if command -v ccache >/dev/null; then
  # debhelper points HOME at a scratch folder: name the cache folder itself.
  export CCACHE_DIR=${CCACHE_DIR:-$(ccache --get-config cache_dir)}
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
echo "== building zentu-capture $version ($arch) in $src"
if ! (cd "$src" && nice -n 10 dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1; then
  tail -n 80 "$work/build.log"
  fail "dpkg-buildpackage"
fi
if grep -E '^[^ :]+:[0-9]+:([0-9]+:)? warning:' "$work/build.log"; then
  fail "the compiler warned with the package's build flags"
fi
deb=$work/src/zentu-capture_${version}_${arch}.deb
dbgsym=$work/src/zentu-capture-dbgsym_${version}_${arch}.deb
changes=$work/src/zentu-capture_${version}_${arch}.changes
for f in "$deb" "$dbgsym" "$changes"; do [ -f "$f" ] || fail "no $(basename "$f")"; done

# --- lintian -------------------------------------------------------------------------------------
echo "== lintian --pedantic"
lintian --pedantic --display-info --fail-on error,warning "$changes" || fail "lintian"

# --- dependencies --------------------------------------------------------------------------------
root=$work/root
dpkg-deb -x "$deb" "$root"
bin=$root/usr/bin/zentu-capture
[ -x "$bin" ] || fail "the package holds no usr/bin/zentu-capture"
depends=$(dpkg-deb -f "$deb" Depends)
computed=$(cd "$src" && dpkg-shlibdeps -O "$bin" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
echo "Depends: $depends"
[ -n "$computed" ] || fail "dpkg-shlibdeps computed nothing for the binary"
[ "$depends" = "$computed" ] || fail "Depends is not what dpkg-shlibdeps computes: $computed"
# libdeflate is the PNG encoder's Adler-32, so the binary needs it; libpng and libspng only decode in tests.
test_only='gtest|gmock|spng|benchmark|libpng|xcb-ewmh|xcb-icccm'
if grep -Eq "$test_only" <<<"$depends"; then fail "a test-only library in Depends"; fi
if readelf -d "$bin" | grep -E 'NEEDED' | grep -Eq "$test_only"; then
  fail "the binary links a test-only library"
fi

# --- build dependencies ----------------------------------------------------------------------------
# The packages that own the headers the compiler read (from its dependency files), less the
# compiler's own, must be library build dependencies in debian/control or come with one; and
# every library build dependency must have been used.
build_depends=$(sed -n '/^Build-Depends:/,/^[^ ]/p' "$src/debian/control" | sed 's/^Build-Depends://' |
  grep -E '^[ a-z]' | tr ',' '\n' | sed 's/[[(<].*//; s/|.*//; s/[[:space:]]//g' | grep -v '^$' | sort -u)
headers=$(find "$src/obj-"* -name '*.o.d' -exec cat {} + | tr ' \\' '\n\n' | grep '^/usr/include/' | sort -u)
used=$({ xargs -r dpkg -S <<<"$headers" 2>/dev/null || true; } | sed 's/[:,].*//' | sort -u)
toolchain='^(libc6-dev|linux-libc-dev|libcrypt-dev|libstdc\+\+-[0-9]+-dev|libgcc-[0-9]+-dev|gcc-[0-9]+|g\+\+-[0-9]+)$'
direct=$({ dpkg-query -W -f='${Depends}\n' $build_depends 2>/dev/null || true; } | tr ',' '\n' |
  sed 's/[[(<].*//; s/|.*//; s/:.*//; s/[[:space:]]//g' | grep -v '^$' | sort -u)
for p in $used; do
  grep -Eq "$toolchain" <<<"$p" && continue
  grep -qx "$p" <<<"$build_depends$(printf '\n%s' "$direct")" ||
    fail "the build included headers of $p, which debian/control does not name"
done
for p in $(grep -- '-dev$' <<<"$build_depends"); do
  grep -qx "$p" <<<"$used" || fail "debian/control names $p, whose headers the build never read"
done
echo "build dependencies: every library header came from Build-Depends; each -dev listed was used"

# --- the installed program ---------------------------------------------------------------------------
[ "$("$bin" --version)" = "zentu-capture $version" ] || fail "--version: $("$bin" --version)"
echo "version: $("$bin" --version)"

page=$root/usr/share/man/man1/zentu-capture.1.gz
[ -f "$page" ] || fail "no manual page"
man_warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$man_warnings" ] || fail "man warns: $man_warnings"
rendered=$(MANWIDTH=80 MANPAGER=cat man -l "$page" | col -b)
grep -q '^NAME' <<<"$rendered" && grep -q 'zentu-capture - ' <<<"$rendered" || fail "manual page"
for file in $(grep -o '/usr/share/doc/zentu-capture/[a-z0-9.]*[a-z0-9]' <<<"$rendered" | sort -u); do
  [ -f "$root$file" ] || fail "the manual page names $file, which the package does not hold"
done
echo "manual page: $(wc -l <<<"$rendered") lines, no warnings"

Xvfb -displayfd 5 -noreset -nolisten tcp -screen 0 1024x768x24 5>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=":$(head -n1 "$work/display")" "$bin" >"$work/shot.png" || fail "single shot"
# The PNG signature, then the IHDR chunk's big-endian width and height.
[ "$(head -c 8 "$work/shot.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  fail "the single shot wrote no PNG"
read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$work/shot.png")
width=$(((w0 << 24) | (w1 << 16) | (w2 << 8) | w3))
height=$(((h0 << 24) | (h1 << 16) | (h2 << 8) | h3))
[ "$width"x"$height" = 1024x768 ] || fail "the screenshot is ${width}x$height, not 1024x768"
echo "single shot: ${width}x$height PNG, $(stat -c %s "$work/shot.png") bytes"

# --- the result -------------------------------------------------------------------------------------
mkdir -p "$outdir"
rm -f "$outdir"/zentu-capture_*.deb "$outdir"/zentu-capture-dbgsym_*.deb \
  "$outdir"/zentu-capture_*.changes "$outdir"/zentu-capture_*.buildinfo
cp "$deb" "$dbgsym" "$changes" "$work/src/zentu-capture_${version}_${arch}.buildinfo" "$outdir/"
echo "package check passed: $outdir/$(basename "$deb")"
