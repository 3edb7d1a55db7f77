#!/usr/bin/env bash
# Lists the production functions longer than a limit (default 50 lines, signature to closing
# brace) as pmccabe counts them, longest first, and fails when there is one.
#   long-functions.sh [LIMIT]
# pmccabe reads C++ of an older standard: each file is measured in a copy where nested namespace
# names (namespace a::b) are spelled out one level at a time and digit separators (60'000) are
# dropped; neither changes a line count.
set -euo pipefail
cd "$(dirname "$0")/.."
limit="${1:-50}"
command -v pmccabe >/dev/null || { echo "long-functions: pmccabe is not installed (scripts/install-deps.sh)" >&2; exit 1; }
copies=$(mktemp -d)
trap 'rm -rf "$copies"' EXIT
git ls-files -- 'app/*.cpp' 'server/*.cpp' 'scrolling/*.cpp' 'stream/*.cpp' 'analysis/*.cpp' \
  'protocol/*.cpp' 'capture/*.cpp' |
  while read -r file; do
    mkdir -p "$copies/$(dirname "$file")"
    perl -pe '
      s/(\d)\x27(?=\d)/$1/g;
      if (/^namespace ([\w:]+) \{/) { my @n = split /::/, $1; $_ = join(" ", map { "namespace $_ {" } @n) . "\n"; }
      elsif (/^\} \/\/ namespace ([\w:]+)/) { my @n = split /::/, $1; $_ = ("} " x @n) . "\n"; }
    ' "$file" >"$copies/$file"
  done
found=$(cd "$copies" && find . -name '*.cpp' -print0 | xargs -0 pmccabe 2>/dev/null |
  awk -v limit="$limit" '$5 > limit { sub(/^\.\//, "", $6); print $5 " lines  " $6 " " $7 }' |
  sort -rn)
if [ -n "$found" ]; then
  echo "functions over $limit lines:"
  echo "$found"
  exit 1
fi
echo "no production function over $limit lines"
