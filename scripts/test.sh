#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (unit, X11 contract and
# end-to-end tests; the latter start their own Xvfb). The whole run (no arguments) also builds
# the Debian package and checks it (scripts/package.sh), after ctest runs the tests of the
# host client in clients/node against the binary just built (scripts/test-node-client.sh), and
# last the Wayland suites again on Debian 13's stacks (scripts/debian13-root.sh); arguments go to
# ctest and narrow the run to those tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if [ "$#" -eq 0 ]; then
  # The Debian 13 root is made (or found in the cache) while the build keeps the processors busy:
  # its cost is downloading and unpacking.
  mkdir -p out
  bash scripts/debian13-root.sh --prepare >out/debian13-prepare.log 2>&1 &
  debian13_prepare=$!
fi
bash scripts/build.sh
if [ "$#" -eq 0 ]; then
  bash scripts/package.sh
else
  echo "ctest arguments given: the package check and the Node client's tests are left out"
fi
(cd build && ctest --output-on-failure --timeout 600 "$@")
if [ "$#" -eq 0 ]; then
  bash scripts/test-node-client.sh
  if ! wait "$debian13_prepare"; then
    tail -n 40 out/debian13-prepare.log >&2
    echo "the Debian 13 root could not be made (whole log: out/debian13-prepare.log)" >&2
    exit 1
  fi
  bash scripts/debian13-root.sh
fi
