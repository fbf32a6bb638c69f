#!/usr/bin/env bash
# The time of one uploaded page over JACK, against the server's cycle: `qvn
# update` of a 64-page and of a 1024-page firmware image against the emulated
# device in boot mode, on a JACK server of its own in the default,
# asynchronous mode (jackd -n NAME -r -d dummy -r 48000 -p 256: a cycle of
# 5.33 ms), ROUNDS times (default 3). A page's time is the difference of the
# two updates' times over the difference of their pages, so that neither the
# start-up nor the handshake counts:
#   bash bench/jack_pages.sh build/release [ROUNDS]
# Prints each round and the median in milliseconds and in cycles. Goal: two
# cycles a page (the device answers in the cycle that brings the page, the
# utility sends the next one in the cycle after the answer); exits 1 when the
# median is 2.5 cycles or more. QVN_LOAD=1 keeps every core busy meanwhile
# and lists the ports every 0.1 s, as bench/update_under_load.sh does.
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
rounds=${2:-3}
qvn=$build/tools/qvn/qvn
emulator=$build/quavrint-emulator
rate=48000
period=256
goal=2.5
small=64
large=1024
. "$(dirname "${BASH_SOURCE[0]}")/jack_bench.sh"
bench_needs jack_pages "$qvn" "$emulator"

export JACK_DEFAULT_SERVER="qvn-pages-bench-$$" QVN_MIDI_API=jack
JACK_NO_AUDIO_RESERVATION=1 jackd -n "$JACK_DEFAULT_SERVER" -r -d dummy -r $rate -p $period >"$tmp/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done

for pages in $small $large; do
  "$emulator" --write-sample-firmware "$tmp/fw-$pages.bin" --sample-size $((pages * 1024)) >/dev/null
done
load="a quiet machine"
if [ -n "${QVN_LOAD:-}" ]; then
  (while :; do jack_lsp -p >/dev/null 2>&1; sleep 0.1; done) &
  pids+=($!)
  for _ in $(seq "$(nproc)"); do
    (while :; do :; done) &
    pids+=($!)
  done
  load="$(nproc) busy loops, port listing churn"
fi

# Seconds of one update of the image of PAGES pages; fails the bench when
# the update did not complete.
update() {
  local pages=$1 state=$tmp/state-$1 device start end
  rm -rf "$state"
  "$emulator" --boot --state "$state" >"$tmp/emulator.log" 2>&1 &
  device=$!
  start=$(date +%s.%N)
  if ! "$qvn" update "$tmp/fw-$pages.bin" --yes --timeout 20 >"$tmp/update.log" 2>&1; then
    echo "jack_pages: the update of $pages pages failed: $(tail -n 1 "$tmp/update.log")" >&2
    kill "$device"; wait "$device" 2>/dev/null || true
    exit 1
  fi
  end=$(date +%s.%N)
  kill "$device"; wait "$device" 2>/dev/null || true
  echo "$end - $start" | bc
}

cycle_ms=$(echo "scale=4; $period * 1000 / $rate" | bc)
perPage=()
for round in $(seq "$rounds"); do
  t_small=$(update $small)
  t_large=$(update $large)
  ms=$(echo "scale=3; ($t_large - $t_small) * 1000 / ($large - $small)" | bc)
  perPage+=("$ms")
  printf 'round %d: %d pages %.2f s, %d pages %.2f s: %.2f ms a page, %.2f cycles\n' \
    "$round" $small "$t_small" $large "$t_large" "$ms" "$(echo "scale=3; $ms / $cycle_ms" | bc)"
done
median=$(printf '%s\n' "${perPage[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
cycles=$(echo "scale=3; $median / $cycle_ms" | bc)
printf 'uploaded page over JACK (%s, async server, cycle %.2f ms): median %.2f ms, %.2f cycles (goal below %s)\n' \
  "$load" "$cycle_ms" "$median" "$cycles" "$goal"
[ "$(echo "$cycles < $goal" | bc)" -eq 1 ]
