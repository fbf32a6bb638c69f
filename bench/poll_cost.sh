#!/usr/bin/env bash
# What waiting for the device costs: the utility runs offscreen with no
# device attached, its poll re-making the port service every 2 s, and its CPU
# time (user + system, from /proc/PID/stat) is taken over a minute after a
# 3 s start, as a share of one core:
#   bash bench/poll_cost.sh build/release
# Two cases, one after the other:
# - no JACK server (on a machine without an ALSA sequencer: no MIDI system);
# - a JACK server of its own with the dummy driver (jackd -n NAME -r -d
#   dummy -r 48000 -p 256, asynchronous as users run it), the utility on it.
# Goal: the JACK case below 1 % of a core; exits 1 when it is at or above.
# QVN_POLL_SECONDS changes the measured span (default 60).
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
app=$build/quavrint-sync
emulator=$build/quavrint-emulator
seconds=${QVN_POLL_SECONDS:-60}
settle=3
goal=1.0
hz=$(getconf CLK_TCK)

. "$(dirname "${BASH_SOURCE[0]}")/jack_bench.sh"
bench_needs poll_cost "$app" "$emulator"

# Clock ticks of user and system time of process PID so far.
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }

# share LABEL SERVER ENV...: runs the utility with the environment ENV and
# sets `result` to its CPU share in percent of one core ("0.123"). With a
# SERVER name, first checks that the utility is a client of that JACK server
# (libjack maps the server's semaphores, /dev/shm/jack_sem.UID_SERVER_CLIENT).
share() {
  local label=$1 server=$2 pid start end t0 t1
  shift 2
  env "$@" QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="qvn.debug=false" "$app" >"$tmp/$label.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  sleep "$settle"
  if [ -n "$server" ] && ! grep -q "jack_sem\.[0-9]*_${server}_" "/proc/$pid/maps"; then
    echo "poll_cost: the utility did not reach the JACK server $server" >&2
    exit 2
  fi
  t0=$(ticks "$pid")
  start=$EPOCHREALTIME
  sleep "$seconds"
  t1=$(ticks "$pid")
  if [ "$(awk '{ sub(/^.*\) /, ""); print $1 }' "/proc/$pid/stat")" = Z ]; then
    echo "poll_cost: the utility ended early ($label)" >&2
    cat "$tmp/$label.log" >&2
    exit 2
  fi
  end=$EPOCHREALTIME
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  result=$(awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s="$start" -v e="$end" \
    'BEGIN { printf "%.3f", 100 * (b - a) / hz / (e - s) }')
}

# No JACK server: a name that no server carries, and whatever else the
# machine has.
share none "" JACK_DEFAULT_SERVER="qvn-poll-none-$$"
none=$result

server="qvn-poll-$$"
JACK_NO_AUDIO_RESERVATION=1 jackd -n "$server" -r -d dummy -r 48000 -p 256 >"$tmp/jackd.log" 2>&1 &
pids+=($!)
ready=0
for _ in $(seq 100); do
  if JACK_DEFAULT_SERVER=$server QVN_MIDI_API=jack "$emulator" --list-ports 2>/dev/null | grep -q '^back end: jack$'; then
    ready=1
    break
  fi
  sleep 0.1
done
[ $ready -eq 1 ] || { echo "poll_cost: the JACK server did not start" >&2; cat "$tmp/jackd.log" >&2; exit 2; }
share jack "$server" JACK_DEFAULT_SERVER="$server" QVN_MIDI_API=jack
jack=$result

printf '%-34s %8s\n' "case (${seconds} s, no device)" "% core"
printf '%-34s %8s\n' "no JACK server" "$none"
printf '%-34s %8s\n' "JACK server, dummy driver" "$jack"
if awk -v j="$jack" -v g="$goal" 'BEGIN { exit !(j < g) }'; then
  echo "poll_cost: goal met (JACK case below $goal % of a core)"
else
  echo "GOAL MISSED: JACK case $jack % of a core, goal below $goal %"
  exit 1
fi
