#!/usr/bin/env bash
# Runs every benchmark script bench/*.sh in turn against a release build:
#   scripts/bench.sh build/release
# Each script takes the build folder as its argument and exits non-zero when
# a goal of its own is missed; this exits non-zero when any script did.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build/release}" && pwd)
if [ -f "$top/scripts/deps/bench.txt" ]; then
  "$top/scripts/install-deps.sh" bench
fi
status=0
for script in "$top"/bench/*.sh; do
  [ -e "$script" ] || continue
  echo "== $(basename "$script")"
  bash "$script" "$build" || status=1
done
exit $status
