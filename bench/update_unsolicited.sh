#!/usr/bin/env bash
# What unsolicited download pages cost a firmware update: RUNS (default 10)
# updates of a 1 MiB image with `qvn update` against the emulated device in
# boot mode, and as many against one that sends its first tempo-map page
# before every answer (--unsolicited-pages), taken in turn, on a JACK server
# of its own in the default, asynchronous mode (jackd -n NAME -r -d dummy -r
# 48000 -p 256). Prints each run, then median and maximum of both kinds and
# their ratio; exits 1 unless every update completed and the median with
# unsolicited pages is within 10 % (plus 0.1 s) of the clean one:
#   bash bench/update_unsolicited.sh build/release [RUNS]
# QVN_LOAD=1 keeps every core busy meanwhile (stress-ng when installed,
# otherwise a busy loop per core); QVN_KEEP=1 keeps the folder of the runs.
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
runs=${2:-10}
qvn=$build/tools/qvn/qvn
emulator=$build/quavrint-emulator
. "$(dirname "${BASH_SOURCE[0]}")/jack_bench.sh"
bench_needs update_unsolicited "$qvn" "$emulator"

export JACK_DEFAULT_SERVER="qvn-unsolicited-bench-$$" QVN_MIDI_API=jack
JACK_NO_AUDIO_RESERVATION=1 jackd -n "$JACK_DEFAULT_SERVER" -r -d dummy -r 48000 -p 256 >"$tmp/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done

"$emulator" --write-sample-firmware "$tmp/fw.bin" --sample-size 1048576 >/dev/null

load="a quiet machine"
[ -z "${QVN_LOAD:-}" ] || bench_load

failed=0
# One update against a device started with the options given; prints its time.
update() {
  local name=$1; shift
  "$emulator" --boot --state "$tmp/state-$name" "$@" >"$tmp/emulator-$name.log" 2>&1 &
  local device=$!
  local start end
  start=$(date +%s.%N)
  if "$qvn" update "$tmp/fw.bin" --yes --timeout 20 >"$tmp/update-$name.log" 2>&1 \
    && cmp -s <(tail -c +17 "$tmp/fw.bin") "$tmp/state-$name/firmware.bin"; then
    end=$(date +%s.%N)
    echo "$end - $start" | bc
  else
    failed=$((failed + 1))
    echo "FAILED"
    echo "$name: $(tail -n 1 "$tmp/update-$name.log")" >&2
  fi
  kill "$device" 2>/dev/null || true
  wait "$device" 2>/dev/null || true
  [ -n "${QVN_KEEP:-}" ] || rm -rf "$tmp/state-$name"
}

clean=()
unsolicited=()
for run in $(seq "$runs"); do
  a=$(update "clean-$run")
  b=$(update "unsolicited-$run" --unsolicited-pages)
  printf 'run %d: clean %s s, unsolicited pages %s s\n' "$run" "$a" "$b"
  [ "$a" = FAILED ] || clean+=("$a")
  [ "$b" = FAILED ] || unsolicited+=("$b")
done

# Median and maximum of the arguments.
stats() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "none"; exit }
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "median %.2f s, max %.2f s (%d runs)\n", m, v[NR], NR }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
  print NR == 0 ? 0 : NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "1 MiB updates on $load, async JACK server:"
echo "  clean:             $(stats "${clean[@]}")"
echo "  unsolicited pages: $(stats "${unsolicited[@]}")"
mc=$(median "${clean[@]}")
mu=$(median "${unsolicited[@]}")
echo "  ratio of medians: $(echo "scale=2; $mu / $mc" | bc 2>/dev/null || echo '?')"
[ "$failed" -eq 0 ] && [ "$(echo "$mu <= $mc * 1.1 + 0.1" | bc)" -eq 1 ]
