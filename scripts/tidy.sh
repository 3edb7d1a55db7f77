#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over the program's own sources (not the tests or
# benchmarks), two files at a time, using the compile commands of build/. Fails on any finding.
#   scripts/tidy.sh [source files...]
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/compile_commands.json ] || bash scripts/build.sh
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files 'app/*.cpp' 'server/*.cpp' 'protocol/*.cpp' 'stream/*.cpp' \
    'analysis/*.cpp' 'capture/*.cpp')
fi
printf '%s\n' "${files[@]}" |
  xargs -P "$(nproc)" -n 4 clang-tidy -p build --quiet 2> >(grep -v 'warnings generated' >&2)
echo "clang-tidy: ${#files[@]} files clean"
