#!/usr/bin/env bash
# Checks the Debian package of a release build as a user's machine would see
# it: installs it with dpkg into an empty root, validates the desktop entry,
# the AppStream metainfo, the manual pages, the file type and the bash
# completion there, runs the programs' --version, and runs lintian on the
# package. Exits 77 (skipped) when the build holds no package.
#   scripts/check-package.sh [release build folder] [version]
# QVN_PACKAGE_BUILD, when set, names the build folder instead.
set -euo pipefail
build=${QVN_PACKAGE_BUILD:-${1:-build/release}}
version=${2:-}

shopt -s nullglob
packages=("$build"/quavrint-sync_*.deb)
if [ ${#packages[@]} -eq 0 ]; then
  echo "check-package: no package in $build; build one with: make package" >&2
  exit 77
fi
deb=${packages[0]}
echo "check-package: $deb"

root=$(mktemp -d "${TMPDIR:-/tmp}/qvn-package.XXXXXX")
trap 'rm -rf "$root"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A clean root of its own: the package's dependencies are the host's.
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
if ! dpkg --root="$root" --log=/dev/null --force-depends --force-not-root -i "$deb" >"$root/dpkg.log" 2>&1; then
  cat "$root/dpkg.log" >&2
  fail "dpkg cannot install the package"
fi
[ "$(dpkg --root="$root" -s quavrint-sync 2>/dev/null | sed -n 's/^Status: //p')" = "install ok installed" ] \
  || fail "dpkg does not list the package as installed"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 librtmidi6 libc6; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done

usr=$root/usr
for program in quavrint-sync qvn quavrint-emulator; do
  [ -x "$usr/bin/$program" ] || { fail "$program is not installed"; continue; }
  shown=$(QT_QPA_PLATFORM=offscreen "$usr/bin/$program" --version 2>&1) || fail "$program --version exits non-zero"
  if [ -n "$version" ] && [ "$shown" != "$program $version" ]; then
    fail "$program --version shows \"$shown\", not \"$program $version\""
  fi
  page=$usr/share/man/man1/$program.1.gz
  if [ ! -f "$page" ]; then
    fail "no manual page $page"
  else
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
    [ -z "$warnings" ] || fail "man --warnings on $program.1: $warnings"
  fi
done

desktop=$usr/share/applications/com.harlund.QuavrintSync.desktop
if [ -f "$desktop" ]; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate on $desktop"
  grep -qx 'Exec=quavrint-sync %f' "$desktop" || fail "the desktop entry does not start quavrint-sync %f"
else
  fail "no desktop entry"
fi

metainfo=$usr/share/metainfo/com.harlund.QuavrintSync.metainfo.xml
if [ -f "$metainfo" ]; then
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate on $metainfo"
else
  fail "no AppStream metainfo"
fi

mime=$usr/share/mime/packages/com.harlund.QuavrintSync.xml
if [ -f "$mime" ]; then
  # The file type compiles into a MIME database.
  update-mime-database "$usr/share/mime" >/dev/null 2>&1 || fail "update-mime-database on $mime"
  grep -q 'application/x-quavrint-sync-backup' "$usr/share/mime/globs2" 2>/dev/null \
    || fail "the MIME database has no glob for application/x-quavrint-sync-backup"
else
  fail "no shared-mime-info package"
fi

for size in 16 22 24 32 48 64 128 256; do
  icon=$usr/share/icons/hicolor/${size}x${size}/apps/com.harlund.QuavrintSync.png
  file -b "$icon" 2>/dev/null | grep -q "PNG image data, $size x $size" || fail "no ${size}x${size} icon"
done
[ -f "$usr/share/icons/hicolor/scalable/apps/com.harlund.QuavrintSync.svg" ] || fail "no scalable icon"

completion=$usr/share/bash-completion/completions/qvn
bash -n "$completion" 2>/dev/null || fail "the bash completion of qvn does not parse"

for doc in copyright changelog.gz; do
  [ -f "$usr/share/doc/quavrint-sync/$doc" ] || fail "no /usr/share/doc/quavrint-sync/$doc"
done

# lintian: errors fail, warnings are shown.
report=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v '^running with root privileges' || true)
[ -z "$report" ] || echo "$report"
if grep -q '^E: ' <<<"$report"; then
  fail "lintian finds errors"
fi

if [ "$failures" -gt 0 ]; then
  echo "check-package: $failures failure(s)" >&2
  exit 1
fi
echo "check-package: the package installs and passes every check"
