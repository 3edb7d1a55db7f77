#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (unit, X11 contract and
# end-to-end tests; the latter start their own Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
cd build
ctest --output-on-failure --timeout 600 "$@"
