#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (unit, X11 contract and
# end-to-end tests; the latter start their own Xvfb). The whole run (no arguments) also builds
# the Debian package and checks it (scripts/package.sh); after ctest it runs the tests of the
# host client in clients/node against the binary just built (scripts/test-node-client.sh),
# builds the portable binary, its npm packages and its Python wheel (scripts/portable.sh, beside
# the other steps), runs the Python client's tests with that wheel (scripts/test-python-client.sh)
# and proves them on minimal Debian 11 and 13 roots (scripts/test-portable.sh), and last runs the
# Wayland suites again on Debian 13's stacks (scripts/debian13-root.sh). Arguments go to ctest
# and narrow the run to those tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
portable_pid=""
debian13_prepare=""
if [ "$#" -eq 0 ]; then
  mkdir -p out
  # The portable binary (scripts/portable.sh): its Debian roots come from the network while the
  # main build compiles; then it compiles with one job, at low priority, beside the other steps.
  # Its own process group, so a failing run ends it whole, by that id.
  setsid bash -c 'bash scripts/portable.sh --prepare &&
    ZENTU_PORTABLE_JOBS=1 bash scripts/portable.sh --binary' >out/portable.log 2>&1 &
  portable_pid=$!
  trap '[ -z "$portable_pid" ] || kill -- -"$portable_pid" 2>/dev/null || true' EXIT
  # The Debian 13 root is made (or found in the cache) while the build keeps the processors busy:
  # its cost is downloading and unpacking.
  bash scripts/debian13-root.sh --prepare >out/debian13-prepare.log 2>&1 &
  debian13_prepare=$!
fi
bash scripts/build.sh
if [ "$#" -eq 0 ]; then
  bash scripts/package.sh
else
  echo "ctest arguments given: the package check, the Node client's tests, the portable build and the Debian 13 run are left out"
fi
(cd build && ctest --output-on-failure --timeout 600 "$@")
if [ "$#" -eq 0 ]; then
  bash scripts/test-node-client.sh
  wait "$portable_pid" || { cat out/portable.log; echo "the portable build failed"; exit 1; }
  portable_pid=""
  cat out/portable.log
  # Packed after the Node client's tests, which build the same client folder.
  bash scripts/portable.sh --pack
  # The Python client's tests, the wheel just packed included.
  bash scripts/test-python-client.sh --wheel
  bash scripts/test-portable.sh
  if ! wait "$debian13_prepare"; then
    tail -n 40 out/debian13-prepare.log >&2
    echo "the Debian 13 root could not be made (whole log: out/debian13-prepare.log)" >&2
    exit 1
  fi
  bash scripts/debian13-root.sh
fi
