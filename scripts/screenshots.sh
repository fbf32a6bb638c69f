#!/usr/bin/env bash
# Renders the window and the pages into PNG files under Xvfb: as they are,
# on a dark desktop palette (NAME-dark.png), on a HiDPI screen at twice the
# size (NAME@2x.png) and in German (NAME-de.png).
set -euo pipefail
build=${1:-build/release}
out=${2:-build/screenshots}
mkdir -p "$out"
shots() {
  if [ -n "${DISPLAY:-}" ]; then
    "$build/tools/screenshots/qvn-screenshots" "$out" "$@"
  else
    xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tools/screenshots/qvn-screenshots" "$out" "$@"
  fi
}
shots
shots --dark --suffix -dark
QT_SCALE_FACTOR=2 shots --suffix @2x
shots --locale de --suffix -de
