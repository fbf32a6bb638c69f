#!/usr/bin/env bash
# The utility's own time per page of an upload over the in-process link, with
# the debug log filtered out and with it written to /dev/null:
#   bench/upload.sh build/release
set -euo pipefail
build=${1:-build/release}
bench="$build/bench/qvn-upload-bench"
[ -x "$bench" ] || { echo "upload.sh: build $bench first (make bench)" >&2; exit 2; }
echo "-- log filtered"
QT_LOGGING_RULES="qvn.debug=false" "$bench" 3
echo "-- log written to /dev/null"
"$bench" 1 2>/dev/null
