#!/usr/bin/env bash
# Checks the Python client's types (mypy --strict) and runs its tests in clients/python with
# Debian's interpreter and pytest,
# against build/app/zentu-capture and the test window in build/ (each end-to-end test starts and
# stops its own Xvfb).
#   scripts/test-python-client.sh           the wheel test runs when out/python/ holds a wheel
#   scripts/test-python-client.sh --wheel   the wheel (scripts/portable.sh --pack) must be there
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [ "${1:-}" = "--wheel" ]; then
  ls out/python/zentu_capture-*.whl >/dev/null 2>&1 ||
    { echo "test-python-client: no wheel in out/python/ (scripts/portable.sh --pack)" >&2; exit 1; }
fi
cd clients/python
# The annotations hosts' type checkers read (py.typed) must hold, for the oldest Python it takes.
/usr/bin/python3 -m mypy --strict --python-version 3.9 --no-incremental src/zentu_capture
# The client from its source folder; the wheel test installs the wheel in a fresh environment.
PYTHONPATH="$PWD/src" PYTHONDONTWRITEBYTECODE=1 \
  ZENTU_CAPTURE_PATH="$root/build/app/zentu-capture" \
  ZENTU_TESTWIN_PATH="$root/build/tests/xclient/zentu-testwin" \
  /usr/bin/python3 -m pytest -q -p no:cacheprovider tests
