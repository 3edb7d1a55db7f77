#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (unit, X11 contract and
# end-to-end tests; the latter start their own Xvfb). The whole run (no arguments) also builds
# the Debian package and checks it (scripts/package.sh), and after ctest runs the tests of the
# host client in clients/node against the binary just built (scripts/test-node-client.sh);
# arguments go to ctest and narrow the run to those tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ "$#" -eq 0 ]; then
  bash scripts/package.sh
else
  echo "ctest arguments given: the package check and the Node client's tests are left out"
fi
(cd build && ctest --output-on-failure --timeout 600 "$@")
if [ "$#" -eq 0 ]; then
  bash scripts/test-node-client.sh
fi
