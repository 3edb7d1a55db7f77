#!/usr/bin/env bash
# Packs out/python/: the Python client as a wheel that carries the portable binary, tagged for
# the glibc floor the binary was checked against (manylinux_2_31), built offline from the
# checkout with Debian's own build tools (python3-build, python3-setuptools, python3-wheel).
#   pack-wheel.sh BINARY LICENCE_DIR DOC_DIR
# LICENCE_DIR and DOC_DIR as for pack-npm.sh.
set -euo pipefail
binary="$1" licences="$2" docs="$3"
cd "$(dirname "$0")/../.."
source scripts/lib/third-party-notices.sh

case "$(objdump -f "$binary" | sed -n 's/^architecture: \([^,]*\),.*/\1/p')" in
  i386:x86-64) arch=x86_64 ;;
  aarch64) arch=aarch64 ;;
  *) echo "pack-wheel: no wheel platform name for $binary" >&2; exit 1 ;;
esac
# scripts/lib/check-portable-binary.sh holds the binary to this glibc.
platform="manylinux_2_31_$arch"
client_version=$(sed -n 's/^version = "\(.*\)"$/\1/p' clients/python/pyproject.toml)
helper_version=$(sed -n '1s/^zentu-capture (\([^)]*\)).*/\1/p' debian/changelog)
if [ "$client_version" != "$helper_version" ]; then
  echo "pack-wheel: the client's version $client_version differs from the helper's" \
    "$helper_version (debian/changelog); the wheel carries both, so they must agree" >&2
  exit 1
fi

out=out/python
rm -rf "$out"
mkdir -p "$out/stage"
git ls-files -z --cached --others --exclude-standard -- clients/python |
  tar --null -T - -cf - | tar -xf - -C "$out/stage" --strip-components=2
package_bin="$out/stage/src/zentu_capture/bin"
mkdir -p "$package_bin"
install -m 755 "$binary" "$package_bin/zentu-capture"
third_party_notices "$licences" "$docs" >"$package_bin/THIRD-PARTY-NOTICES"
# Debian's interpreter and build tools, never a virtual environment's: no index is reached.
# The commit's time on every file, so the same checkout packs the same wheel.
(cd "$out/stage" && SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)" /usr/bin/python3 -m build --wheel --no-isolation --outdir .. \
  -C--build-option=--plat-name="$platform" >build.log 2>&1) ||
  { cat "$out/stage/build.log" >&2; exit 1; }
rm -rf "$out/stage"
wheel="$out/zentu_capture-$client_version-py3-none-$platform.whl"
[ -f "$wheel" ] || { echo "pack-wheel: $wheel was not made: $(ls "$out")" >&2; exit 1; }
echo "Python wheel: $wheel, $(stat -c %s "$wheel") bytes"
