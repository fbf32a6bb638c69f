#!/usr/bin/env bash
# Whether firmware updates survive a busy machine: RUNS (default 50) updates
# of a 1 MiB image with `qvn update` against the emulated device in boot mode,
# on a JACK server of its own in the default, asynchronous mode (jackd -n NAME
# -r -d dummy -r 48000 -p 256), while a port listing comes and goes every
# 0.1 s and every core is kept busy (stress-ng when installed, otherwise a
# busy loop per core). Prints each run and the count, and the median time of
# a page as the emulated device measured it (from the first page's header to
# its answer to the last one), in milliseconds and in cycles of the server;
# exits 1 unless every update completed:
#   bash bench/update_under_load.sh build/release [RUNS]
# QVN_KEEP=1 keeps the folder with every run's files and the verbose logs of qvn and the device;
# QVN_JACK_RT=-R runs the server realtime instead of -r.
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
runs=${2:-50}
qvn=$build/tools/qvn/qvn
emulator=$build/quavrint-emulator
. "$(dirname "${BASH_SOURCE[0]}")/jack_bench.sh"
bench_needs update_under_load "$qvn" "$emulator"

export JACK_DEFAULT_SERVER="qvn-update-bench-$$" QVN_MIDI_API=jack
JACK_NO_AUDIO_RESERVATION=1 jackd -n "$JACK_DEFAULT_SERVER" ${QVN_JACK_RT:--r} -d dummy -r 48000 -p 256 >"$tmp/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done

"$emulator" --write-sample-firmware "$tmp/fw.bin" --sample-size 1048576 >/dev/null

(while :; do jack_lsp -p >/dev/null 2>&1; sleep 0.1; done) &
pids+=($!)
bench_load

completed=0
pageTimes=()
for run in $(seq "$runs"); do
  "$emulator" --boot --state "$tmp/state-$run" ${QVN_KEEP:+--verbose} >"$tmp/emulator-$run.log" 2>&1 &
  device=$!
  start=$(date +%s.%N)
  if "$qvn" update "$tmp/fw.bin" --yes --timeout 20 ${QVN_KEEP:+--verbose} >"$tmp/update-$run.log" 2>&1 \
    && cmp -s <(tail -c +17 "$tmp/fw.bin") "$tmp/state-$run/firmware.bin"; then
    completed=$((completed + 1))
    result=completed
  else
    result="FAILED: $(tail -n 1 "$tmp/update-$run.log")"
  fi
  perPage=$(sed -n 's/.*pages took .* s, \([0-9.]*\) ms a page.*/\1/p' "$tmp/emulator-$run.log" | tail -n 1)
  [ -n "$perPage" ] && pageTimes+=("$perPage")
  printf 'run %d: %s in %.1f s%s\n' "$run" "$result" "$(echo "$(date +%s.%N) - $start" | bc)" \
    "${perPage:+, $perPage ms a page}"
  kill "$device" 2>/dev/null || true
  wait "$device" 2>/dev/null || true
  [ "$result" = completed ] && rm -rf "$tmp/state-$run"
done
echo "1 MiB updates under load ($load, async JACK server, port listing churn): $completed of $runs completed"
if [ ${#pageTimes[@]} -gt 0 ]; then
  median=$(printf '%s\n' "${pageTimes[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  printf 'a page: median %.2f ms, %.2f cycles of %.2f ms\n' "$median" "$(echo "scale=3; $median * 48000 / 256000" | bc)" \
    "$(echo "scale=3; 256000 / 48000" | bc)"
fi
echo "server log: $(grep -c 'XRun' "$tmp/jackd.log" || true) XRun lines, $(grep -c 'Process error' "$tmp/jackd.log" || true) 'Process error' lines"
[ "$completed" -eq "$runs" ]
