#!/usr/bin/env bash
# Reading and converting a MIDI file's tempo map, timed side by side with two
# packaged readers on four large files, in one run:
#   bash bench/tempo_readers.sh build/release
# - ours: qvn-tempo-bench, the whole process that reads and converts a file as
#   a slot row does; once with the debug log filtered out, once with the log
#   written to /dev/null (the conversion logs every tempo event);
# - midicsv piped to awk, and libsmf (../shared/bench).
# The files come from ../shared/bench/gen_big_midi.py (kept in
# BUILD/bench-midi): its three, and tempo_800k, its tempo-heavy file with
# 800,000 tempo changes, where a list of the tempo events would show in the
# peak memory; twins of twice the size show that the cost grows linearly
# (both sizes well past the processor's caches). libsmf takes minutes on
# tempo_800k (its cost grows faster than the file) and is not run there.
# - the command-line tool as a user runs it: `qvn convert FILE` and
#   `qvn convert --json FILE`, the whole process that reads, converts and
#   prints the map (a line or JSON object per run), output to /dev/null.
# Goals: at most 0.1 x the midicsv time on big_f0 and big_f1 and 0.2 x on
# the tempo-heavy two, faster than libsmf on every file, peak memory at most the file
# size + 16 MiB, and twice the events take about twice the time (at most 3 x:
# a quadratic cost would take 4 x); the same time and memory goals for both
# qvn commands, whose maps must have the reader's bars, and qvn loads none of
# Qt's GUI or widget libraries. Exits 1 when a goal is missed or a reader
# disagrees with the others.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build/release}" && pwd)
peers=${QVN_SHARED:-$top/../shared}/bench
runs=${QVN_BENCH_RUNS:-3}
data=$build/bench-midi
ours=$build/bench/qvn-tempo-bench
qvn=$build/tools/qvn/qvn
python=/usr/bin/python3
[ -x "$python" ] || python=python3

for tool in "$peers/gen_big_midi.py" "$peers/midicsv_tempo.sh" "$peers/smf_tempo.c"; do
  [ -f "$tool" ] || { echo "tempo_readers: $tool is missing (QVN_SHARED names the shared folder)" >&2; exit 2; }
done
[ -x "$ours" ] || cmake --build "$build" --target qvn-tempo-bench >/dev/null
[ -x "$qvn" ] || cmake --build "$build" --target qvn >/dev/null

mkdir -p "$data/double"
if [ ! -f "$data/manifest.json" ]; then
  "$python" "$peers/gen_big_midi.py" "$data" >/dev/null
fi
if [ ! -f "$data/tempo_800k.mid" ]; then
  "$python" - "$peers" "$data" <<'PY'
import os, sys
sys.path.insert(0, sys.argv[1])
import gen_big_midi as g
g.gen_tempo_heavy(os.path.join(sys.argv[2], "tempo_800k.mid"), 800000)
PY
fi
if [ ! -f "$data/double/tempo_800k.mid" ]; then
  "$python" - "$peers" "$data/double" <<'PY'
import os, sys
sys.path.insert(0, sys.argv[1])
import gen_big_midi as g
out = sys.argv[2]
g.gen_f0(os.path.join(out, "big_f0.mid"), 14560 * 2)
g.gen_f1(os.path.join(out, "big_f1.mid"), 5720 * 2)
g.gen_tempo_heavy(os.path.join(out, "tempo_heavy.mid"), 200000 * 2)
g.gen_tempo_heavy(os.path.join(out, "tempo_800k.mid"), 800000 * 2)
PY
fi
if [ ! -x "$data/smf_tempo" ] || [ "$peers/smf_tempo.c" -nt "$data/smf_tempo" ]; then
  # shellcheck disable=SC2046
  cc -O2 -o "$data/smf_tempo" "$peers/smf_tempo.c" $(pkg-config --cflags --libs smf)
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# measure RUNS OUT CMD...: the fastest of RUNS runs in seconds and its peak
# memory in KiB, "SECONDS KIB"; the command's output goes to OUT.
measure() {
  local count=$1 out=$2 best="" rss="" i start end elapsed
  shift 2
  for ((i = 0; i < count; i++)); do
    start=$EPOCHREALTIME
    /usr/bin/time -f %M -o "$tmp/rss" "$@" >"$out" 2>/dev/null
    end=$EPOCHREALTIME
    elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
    if [ -z "$best" ] || awk -v a="$elapsed" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$elapsed
      rss=$(tail -n 1 "$tmp/rss")
    fi
  done
  echo "$best $rss"
}

# The answer every reader must give: tempo=… timesig=… eot=… csum=…
answer() { grep -o 'tempo=[0-9]* timesig=[0-9]* eot=[0-9]* csum=[0-9]*' "$1"; }

status=0
missed() { echo "GOAL MISSED: $*"; status=1; }
qvn_rows=()

printf '%-16s %9s | %9s %9s %9s %9s | %7s %6s | %8s %8s | %6s\n' file MiB ours ours+log midicsv libsmf ratio goal "peak KiB" "limit" linear
for name in big_f0 big_f1 tempo_heavy tempo_800k; do
  file=$data/$name.mid
  size=$(stat -c %s "$file")
  read -r t_ours rss_ours < <(measure "$runs" "$tmp/ours" env QT_LOGGING_RULES="qvn.debug=false" "$ours" "$file")
  read -r t_log _ < <(measure "$runs" "$tmp/ourslog" env QT_LOGGING_RULES="qvn.debug=true" "$ours" "$file")
  read -r t_csv _ < <(measure "$runs" "$tmp/midicsv" sh "$peers/midicsv_tempo.sh" "$file")
  peers_run="ourslog midicsv smf"
  if [ "$name" = tempo_800k ]; then
    t_smf=-
    peers_run="ourslog midicsv"
  else
    read -r t_smf _ < <(measure 1 "$tmp/smf" "$data/smf_tempo" "$file")
  fi

  # Linear cost: the in-process time of the twice as large twin against
  # this file's, the fastest of 3 x 10 runs each, taken in turns.
  single_ms=""
  double_ms=""
  for _ in 1 2 3; do
    single_ms+=" $(QT_LOGGING_RULES="qvn.debug=false" "$ours" --repeat 10 "$file" 2>&1 >/dev/null)"
    double_ms+=" $(QT_LOGGING_RULES="qvn.debug=false" "$ours" --repeat 10 "$data/double/$name.mid" 2>&1 >/dev/null)"
  done
  linear=$(awk -v s="$single_ms" -v d="$double_ms" 'function least(list, n, a, i, m) {
      n = split(list, a, " "); m = a[1]; for (i = 2; i <= n; i++) if (a[i] + 0 < m + 0) m = a[i]; return m }
    BEGIN { printf "%.2f", least(d) / least(s) }')

  goal=0.1
  case $name in tempo_*) goal=0.2 ;; esac
  ratio=$(awk -v a="$t_ours" -v b="$t_csv" 'BEGIN { printf "%.3f", a / b }')
  limit=$(( size / 1024 + 16 * 1024 ))
  printf '%-16s %9.1f | %9s %9s %9s %9s | %7s %6s | %8s %8s | %6s\n' "$name" \
    "$(awk -v s="$size" 'BEGIN { print s / 1048576 }')" "$t_ours" "$t_log" "$t_csv" "$t_smf" \
    "$ratio" "$goal" "$rss_ours" "$limit" "$linear"

  for peer in $peers_run; do
    [ "$(answer "$tmp/ours")" = "$(answer "$tmp/$peer")" ] \
      || missed "$name: ours says '$(answer "$tmp/ours")', $peer says '$(answer "$tmp/$peer")'"
  done
  awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r <= g) }' || missed "$name: $ratio x midicsv, goal $goal"
  [ "$t_smf" = - ] || awk -v a="$t_ours" -v b="$t_smf" 'BEGIN { exit !(a < b) }' || missed "$name: not faster than libsmf"
  [ "$rss_ours" -le "$limit" ] || missed "$name: peak memory $rss_ours KiB above $limit KiB"
  awk -v l="$linear" 'BEGIN { exit !(l <= 3.0) }' || missed "$name: twice the events took $linear x the time"

  # The tool: its map must have the reader's bars, in its end line and in
  # its JSON.
  read -r t_text rss_text < <(measure "$runs" "$tmp/qvntext" "$qvn" convert "$file")
  read -r t_json rss_json < <(measure "$runs" "$tmp/qvnjson" "$qvn" convert --json "$file")
  bars=$(grep -o 'bars=[0-9]*' "$tmp/ours" | cut -d= -f2)
  [ "$(tail -n 1 "$tmp/qvntext" | cut -d' ' -f1)" = "$bars" ] \
    || missed "$name: qvn convert ends with '$(tail -n 1 "$tmp/qvntext")', the reader counts $bars bars"
  grep -q "\"bars\": $bars, " "$tmp/qvnjson" || missed "$name: qvn convert --json has not the reader's $bars bars"
  r_text=$(awk -v a="$t_text" -v b="$t_csv" 'BEGIN { printf "%.3f", a / b }')
  r_json=$(awk -v a="$t_json" -v b="$t_csv" 'BEGIN { printf "%.3f", a / b }')
  qvn_rows+=("$(printf '%-16s %9s %9s %9s | %7s %7s %6s | %8s %8s %8s' "$name" "$t_text" "$t_json" "$t_csv" \
    "$r_text" "$r_json" "$goal" "$rss_text" "$rss_json" "$limit")")
  for kind in text json; do
    ratio_var=r_$kind
    rss_var=rss_$kind
    awk -v r="${!ratio_var}" -v g="$goal" 'BEGIN { exit !(r <= g) }' \
      || missed "$name: qvn convert ($kind) ${!ratio_var} x midicsv, goal $goal"
    [ "${!rss_var}" -le "$limit" ] || missed "$name: qvn convert ($kind) peak memory ${!rss_var} KiB above $limit KiB"
  done
done
echo "seconds: fastest of $runs runs (libsmf: 1 run); ours+log: the debug log written to /dev/null;"
echo "linear: in-process time of the twice as large twin / of the file (2 = linear)"
echo
printf '%-16s %9s %9s %9s | %7s %7s %6s | %8s %8s %8s\n' "qvn convert" text json midicsv ratio "ratio" goal \
  "peak KiB" "json KiB" limit
printf '%s\n' "${qvn_rows[@]}"
read -r t_help rss_help < <(measure "$runs" "$tmp/help" "$qvn" --help)
echo "qvn --help: $t_help s, $rss_help KiB before it reads anything"
gui=$(readelf -d "$qvn" | grep -o 'libQt6\(Gui\|Widgets\)[^]]*' || true)
[ -z "$gui" ] || missed "qvn loads $(echo $gui)"
[ $status -eq 0 ] && echo "tempo_readers: every goal met"
exit $status
