#!/usr/bin/env bash
# Runs every test of a sanitizer build, then the fuzz targets briefly;
# exits non-zero on any failure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/test}
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
if [ -x "$here/fuzz.sh" ]; then
  "$here/fuzz.sh" --brief
fi
