#!/usr/bin/env bash
# Starts the utility from a build folder. With no MIDI port named
# "QuavrintSYNC" it first starts the emulated device (its state kept under
# the user's data folder), and on a machine with neither an ALSA sequencer
# nor a JACK server it starts a JACK server with the dummy driver for the
# two. Whatever it started it stops when the utility exits. With BOOT=1 the
# emulated device starts in boot mode, and a firmware image to try the
# firmware page with is written beside its state.
#   [BOOT=1] scripts/run.sh [build folder]
set -euo pipefail
build=${1:-build/release}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found. On a machine without one, run: xvfb-run -a make run" >&2
  exit 1
fi

emulator="$build/quavrint-emulator"
data="${XDG_DATA_HOME:-$HOME/.local/share}/quavrint-sync"
state="$data/emulator"
mkdir -p "$data"

started=()
cleanup() {
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill "${started[i]}" 2>/dev/null || true
    wait "${started[i]}" 2>/dev/null || true
  done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

listing() { "$emulator" --list-ports 2>/dev/null || true; }
# Runs a check every 0.1 s until it holds; gives up after 10 s.
wait_until() {
  local i
  for ((i = 0; i < 100; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
on_jack() { listing | grep -q '^back end: jack$'; }
device_listed() {
  local ports
  ports=$(listing)
  grep -Eq '^in [0-9]+: .*\(device\)$' <<<"$ports" && grep -Eq '^out [0-9]+: .*\(device\)$' <<<"$ports"
}

if listing | grep -q '^back end: none$'; then
  if ! command -v jackd >/dev/null 2>&1; then
    echo "run: no ALSA sequencer and no JACK server; install jackd2 (scripts/install-deps.sh run)" >&2
    exit 1
  fi
  export JACK_DEFAULT_SERVER="quavrint-run-$$"
  # In JACK's default, asynchronous mode, as users run it.
  JACK_NO_AUDIO_RESERVATION=1 jackd -n "$JACK_DEFAULT_SERVER" -r -d dummy -r 48000 -p 256 \
    >"$data/jackd.log" 2>&1 &
  started+=($!)
  if ! wait_until on_jack; then
    echo "run: the JACK server did not start; see $data/jackd.log" >&2
    exit 1
  fi
  echo "run: started a JACK server with the dummy driver ($JACK_DEFAULT_SERVER)"
fi

boot=()
if [ "${BOOT:-0}" = 1 ]; then
  boot=(--boot)
  sample="$data/sample-firmware.bin"
  "$emulator" --write-sample-firmware "$sample" >/dev/null
fi

if ! device_listed; then
  "$emulator" --state "$state" "${boot[@]}" >"$data/emulator.log" 2>&1 &
  started+=($!)
  if ! wait_until device_listed; then
    echo "run: the emulated device did not start; see $data/emulator.log" >&2
    exit 1
  fi
  # Its one-line summary; the rest of its log stays in the file.
  grep -m 1 "serving as" "$data/emulator.log" || true
elif [ ${#boot[@]} -gt 0 ]; then
  echo "run: a device is already there; BOOT=1 applies only to the emulated device that run starts" >&2
fi
if [ ${#boot[@]} -gt 0 ]; then
  echo "run: a firmware image to try on the firmware page: $sample"
fi

# In the background, so that a signal to this script reaches the utility too.
"$build/quavrint-sync" &
app=$!
started+=("$app")
status=0
wait "$app" || status=$?
exit "$status"
