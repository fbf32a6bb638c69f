#!/usr/bin/env bash
# Starts the utility from a build folder.
set -euo pipefail
build=${1:-build/release}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found. On a machine without one, run: xvfb-run -a make run" >&2
  exit 1
fi
exec "$build/quavrint-sync"
