#!/usr/bin/env bash
# Runs every test of a sanitizer build; exits non-zero on any failure.
set -euo pipefail
build=${1:-build/test}
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
