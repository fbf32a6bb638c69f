#!/usr/bin/env bash
# Renders the window and the pages into PNG files under Xvfb: as they are,
# on a dark desktop palette (NAME-dark.png), on a HiDPI screen at twice the
# size (NAME@2x.png), in German (NAME-de.png), and with an 11 pt and a 13 pt
# desktop font in English and German (NAME-11pt.png, NAME-13pt-de.png).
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
for points in 11 13; do
  shots --font-size "$points" --suffix "-${points}pt"
  shots --font-size "$points" --locale de --suffix "-${points}pt-de"
done
