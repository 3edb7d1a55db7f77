#!/usr/bin/env bash
# Packs out/npm/: the Node client (zentu-capture) with an optional dependency on the package of
# this platform's binary (@zentu/capture-linux-<cpu>), which npm installs only on a matching
# machine (its os and cpu fields). Both carry the client's version and licence.
#   pack-npm.sh BINARY LICENCE_DIR DOC_DIR
# LICENCE_DIR holds the copyright files of the libraries built from source for the binary,
# DOC_DIR is the build root's /usr/share/doc (the other libraries linked into it).
set -euo pipefail
binary="$1" licences="$2" docs="$3"
cd "$(dirname "$0")/../.."
source scripts/lib/third-party-notices.sh

case "$(objdump -f "$binary" | sed -n 's/^architecture: \([^,]*\),.*/\1/p')" in
  i386:x86-64) cpu=x64 ;;
  aarch64) cpu=arm64 ;;
  *) echo "pack-npm: no npm cpu name for $binary" >&2; exit 1 ;;
esac
client_version=$(node -p 'require("./clients/node/package.json").version')
client_licence=$(node -p 'require("./clients/node/package.json").license')
helper_version=$(sed -n '1s/^zentu-capture (\([^)]*\)).*/\1/p' debian/changelog)
if [ "$client_version" != "$helper_version" ]; then
  echo "pack-npm: the client's version $client_version differs from the helper's $helper_version" \
    "(debian/changelog); the binary's package takes the client's, so they must agree" >&2
  exit 1
fi
platform_name="@zentu/capture-linux-$cpu"

out=out/npm
rm -rf "$out"
mkdir -p "$out/stage/platform/bin" "$out/stage/client"

# The binary's package.
cp "$binary" "$out/stage/platform/bin/zentu-capture"
chmod 755 "$out/stage/platform/bin/zentu-capture"
third_party_notices "$licences" "$docs" >"$out/stage/platform/THIRD-PARTY-NOTICES"
cat >"$out/stage/platform/README.md" <<README
# $platform_name

The \`zentu-capture\` helper for Linux on $cpu (glibc 2.31 or newer), built to run on any
distribution: \`bin/zentu-capture\`. Install the \`zentu-capture\` package instead of this one:
it names this package as an optional dependency, npm installs it only on a matching machine, and
the client finds the binary in it without any configuration.
README
PLATFORM_NAME="$platform_name" VERSION="$client_version" LICENCE="$client_licence" CPU="$cpu" \
  node -e '
    const manifest = {
      name: process.env.PLATFORM_NAME,
      version: process.env.VERSION,
      description: "The zentu-capture helper binary for Linux on " + process.env.CPU,
      license: process.env.LICENCE,
      os: ["linux"],
      cpu: [process.env.CPU],
      libc: ["glibc"],
      files: ["bin/zentu-capture", "THIRD-PARTY-NOTICES", "README.md"],
      preferUnplugged: true,
    };
    require("fs").writeFileSync("'"$out"'/stage/platform/package.json",
      JSON.stringify(manifest, null, 2) + "\n");'

# The client, built from clients/node, with the optional dependency on every platform package
# there is (one so far).
(
  cd clients/node
  [ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error
  npm run --silent build
)
cp -r clients/node/dist clients/node/examples clients/node/README.md "$out/stage/client/"
rm -rf "$out/stage/client/dist/test" "$out/stage/client/dist/bench"
PLATFORM_NAME="$platform_name" VERSION="$client_version" node -e '
  const fs = require("fs");
  const manifest = JSON.parse(fs.readFileSync("clients/node/package.json", "utf8"));
  delete manifest.scripts;
  delete manifest.devDependencies;
  manifest.optionalDependencies = { [process.env.PLATFORM_NAME]: process.env.VERSION };
  fs.writeFileSync("'"$out"'/stage/client/package.json", JSON.stringify(manifest, null, 2) + "\n");'

for package in platform client; do
  (cd "$out/stage/$package" && npm pack --silent --pack-destination ../.. >/dev/null)
done
rm -rf "$out/stage"
for tarball in "$out"/*.tgz; do
  echo "npm package: $tarball, $(stat -c %s "$tarball") bytes"
done
