#!/usr/bin/env bash
# Builds Lumivex and runs every test, then names the ten slowest entries, so
# that the one that keeps the suite from following the cores is seen.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMIVEX_BUILD_DIR:-$root/build}
"$root/tools/build.sh"
cd "$build"
status=0
ctest --output-on-failure --no-tests=error -j "$(nproc)" --timeout 900 \
  --output-junit "$build/Testing/ctest-junit.xml" "$@" || status=$?
"$root/tools/slowest_tests.py" "$build/Testing/ctest-junit.xml" 10 || true
exit "$status"
