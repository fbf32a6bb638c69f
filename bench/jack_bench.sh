# Sourced by the JACK benches: the programs they need, a folder for their
# files, and the clean-up of what they started (the pids in `pids`).
# QVN_KEEP=1 keeps the folder.

# bench_needs NAME PROGRAM...: exits 2 naming what is missing.
bench_needs() {
  local name=$1 program
  shift
  for program in "$@"; do
    [ -x "$program" ] || { echo "$name: $program is missing (build the release first)" >&2; exit 2; }
  done
  command -v jackd >/dev/null || { echo "$name: jackd is missing (scripts/install-deps.sh run)" >&2; exit 2; }
}

# bench_load: keeps every core busy (stress-ng when installed, otherwise a
# busy loop per core) until the clean-up; says how in `load`.
bench_load() {
  local cores
  cores=$(nproc)
  if command -v stress-ng >/dev/null; then
    stress-ng --cpu "$cores" --quiet &
    pids+=($!)
    load="stress-ng --cpu $cores"
  else
    for _ in $(seq "$cores"); do
      (while :; do :; done) &
      pids+=($!)
    done
    load="$cores busy loops"
  fi
}

tmp=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  # Its status would be the script's: an if, not a list that fails.
  if [ -n "${QVN_KEEP:-}" ]; then echo "kept $tmp"; else rm -rf "$tmp"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM
