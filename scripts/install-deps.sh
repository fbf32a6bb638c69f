#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/deps/<set>.txt for each set
# named on the command line, skipping everything that is already present.
#   scripts/install-deps.sh build test
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

wanted=()
for set in "$@"; do
  list="$here/deps/$set.txt"
  [ -f "$list" ] || { echo "install-deps: no package list $list" >&2; exit 2; }
  while read -r pkg _; do
    case "$pkg" in ''|'#'*) continue ;; esac
    wanted+=("$pkg")
  done < "$list"
done

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Keep the list unique while preserving order.
declare -A seen=()
unique=()
for pkg in "${missing[@]}"; do
  [ -n "${seen[$pkg]:-}" ] && continue
  seen[$pkg]=1
  unique+=("$pkg")
done

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "install-deps: missing packages ${unique[*]}; run as root or install sudo" >&2
  exit 1
fi

echo "install-deps: installing ${unique[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
# jackd2 asks whether to enable real-time scheduling; the answer is kept
# non-interactive and no GUI is pulled in.
echo "jackd2 jackd/tweak_rt_limits boolean false" | "${sudo[@]}" debconf-set-selections 2>/dev/null || true
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${unique[@]}"
