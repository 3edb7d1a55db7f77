#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (unit, X11 contract and
# end-to-end tests; the latter start their own Xvfb). The whole run (no arguments) also builds
# the Debian package and checks it (scripts/package.sh), and after ctest runs the tests of the
# host client in clients/node against the binary just built (scripts/test-node-client.sh), and
# builds the portable binary and its npm packages (scripts/portable.sh, beside the other steps)
# and proves them on minimal Debian 11 and 13 roots (scripts/test-portable.sh); arguments go to
# ctest and narrow the run to those tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
portable_pid=""
if [ "$#" -eq 0 ]; then
  # The portable binary (scripts/portable.sh): its Debian roots come from the network while the
  # main build compiles; then it compiles with one job, at low priority, beside the other steps.
  # Its own process group, so a failing run ends it whole, by that id.
  mkdir -p out
  setsid bash -c 'bash scripts/portable.sh --prepare &&
    ZENTU_PORTABLE_JOBS=1 bash scripts/portable.sh --binary' >out/portable.log 2>&1 &
  portable_pid=$!
  trap '[ -z "$portable_pid" ] || kill -- -"$portable_pid" 2>/dev/null || true' EXIT
fi
bash scripts/build.sh
if [ "$#" -eq 0 ]; then
  bash scripts/package.sh
else
  echo "ctest arguments given: the package check, the Node client's tests and the portable build are left out"
fi
(cd build && ctest --output-on-failure --timeout 600 "$@")
if [ "$#" -eq 0 ]; then
  bash scripts/test-node-client.sh
  wait "$portable_pid" || { cat out/portable.log; echo "the portable build failed"; exit 1; }
  portable_pid=""
  cat out/portable.log
  # Packed after the Node client's tests, which build the same client folder.
  bash scripts/portable.sh --pack
  bash scripts/test-portable.sh
fi
