#!/usr/bin/env bash
# Builds the host client in clients/node (dev dependencies from its lock file) and runs its tests
# on the compiled output, against build/app/zentu-capture and the test window in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cd clients/node
npm ci --no-audit --no-fund --loglevel=error
npm run --silent build
ZENTU_CAPTURE_PATH="$root/build/app/zentu-capture" \
  ZENTU_TESTWIN_PATH="$root/build/tests/xclient/zentu-testwin" \
  node --test dist/test/*.test.js
