#!/usr/bin/env bash
# Builds the libFuzzer targets (every fuzz/fuzz_*.cpp) with clang in
# build/fuzz and runs each in turn, its corpus in build/fuzz/corpus/<target>,
# seeded from fuzz/seeds/<target>/ and using fuzz/<target>.dict when present.
#   scripts/fuzz.sh                   every target, 180 seconds each
#   scripts/fuzz.sh --brief           every target, 15 seconds each
#   scripts/fuzz.sh --time 600 fuzz_midifile
# A crash, a leak or a hang ends the run with the target's report; the input
# that caused it is kept in build/fuzz/artifacts/<target>/, and the script
# exits non-zero.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=180
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --brief) seconds=15 ;;
    --time) seconds=$2; shift ;;
    -h|--help) sed -n '2,10s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) targets+=("$1") ;;
  esac
  shift
done

cd "$top"
build=$top/build/fuzz
cmake --preset fuzz >"$top/build/fuzz-configure.log" 2>&1 \
  || { cat "$top/build/fuzz-configure.log" >&2; exit 1; }
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" >"$build/build.log" 2>&1 \
  || { tail -n 40 "$build/build.log" >&2; exit 1; }

if [ ${#targets[@]} -eq 0 ]; then
  for source in "$top"/fuzz/fuzz_*.cpp; do
    [ -e "$source" ] && targets+=("$(basename "$source" .cpp)")
  done
fi

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=0
export LSAN_OPTIONS=suppressions=$top/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target
  log=$build/logs/$target.log
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$artifacts/" "$corpus")
  [ -d "$top/fuzz/seeds/$target" ] && args+=("$top/fuzz/seeds/$target")
  [ -f "$top/fuzz/$target.dict" ] && args=(-dict="$top/fuzz/$target.dict" "${args[@]}")
  if "$build/fuzz/$target" "${args[@]}" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    echo "fuzz: $target: ${runs:-?} inputs in ${seconds} s, no crash (corpus $(ls "$corpus" | wc -l) files)"
  else
    echo "fuzz: $target FAILED; the input is in $artifacts; the end of $log:" >&2
    tail -n 60 "$log" >&2
    status=1
  fi
done
exit $status
