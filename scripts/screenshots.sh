#!/usr/bin/env bash
# Renders the window and the pages into PNG files under Xvfb.
set -euo pipefail
build=${1:-build/release}
out=${2:-build/screenshots}
mkdir -p "$out"
if [ -n "${DISPLAY:-}" ]; then
  "$build/tools/screenshots/qvn-screenshots" "$out"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tools/screenshots/qvn-screenshots" "$out"
fi
