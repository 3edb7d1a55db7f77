#!/usr/bin/env bash
# Checks that a portable binary runs on any Linux with glibc 2.31 or newer: no versioned symbol
# newer than GLIBC_2.31, none of libstdc++ or libgcc_s (they are linked in), and no shared library
# but glibc's and the libxcb family. Prints what it found.
set -euo pipefail
binary="$1"
max_glibc="2.31"

versions=$(objdump -T "$binary" | grep -o '(\?[A-Z_]*[A-Z]_[0-9][0-9.]*)\?' | tr -d '()' | sort -u)
highest=$(echo "$versions" | sed -n 's/^GLIBC_//p' | sort -V | tail -n1)
others=$(echo "$versions" | grep -v '^GLIBC_' || true)
needed=$(objdump -p "$binary" | awk '$1 == "NEEDED" {print $2}')
unexpected=$(echo "$needed" |
  grep -Ev '^(libc|libm|libpthread|libdl|librt)\.so\.[0-9]+$|^ld-linux-[a-z0-9_-]+\.so\.[0-9]+$|^libxcb(-[a-z]+)?\.so\.[0-9]+$' || true)

echo "portable binary: $binary, $(stat -c %s "$binary") bytes"
echo "  highest glibc symbol version: GLIBC_$highest"
echo "  NEEDED: $(echo "$needed" | tr '\n' ' ')"
failed=0
if [ "$(printf '%s\n%s\n' "$highest" "$max_glibc" | sort -V | tail -n1)" != "$max_glibc" ]; then
  echo "  needs glibc $highest, newer than $max_glibc" >&2
  failed=1
fi
if [ -n "$others" ]; then
  echo "  needs symbol versions other than glibc's: $(echo "$others" | tr '\n' ' ')" >&2
  failed=1
fi
if [ -n "$unexpected" ]; then
  echo "  needs shared libraries beyond glibc and libxcb: $(echo "$unexpected" | tr '\n' ' ')" >&2
  failed=1
fi
exit "$failed"
