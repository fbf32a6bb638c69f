#!/usr/bin/env bash
# The thread stress test of the port service and every JACK suite under
# ThreadSanitizer, in build/tsan; exits non-zero on any failure or report.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DQVN_TSAN=ON -DQVN_BUILD_TESTS=ON
cmake --build build/tsan -j "$jobs"
ctest --test-dir build/tsan -R tst_sendhandover --output-on-failure
# A client built with ThreadSanitizer runs several times slower than the
# asynchronous mode's cycle allows: the JACK suites run on synchronous servers
# (without their asynchronous twins).
QVN_JACK_MODE=sync ctest --test-dir build/tsan -L jack -LE async --output-on-failure --timeout 900
