#!/usr/bin/env bash
# Builds the whole tree with AddressSanitizer and UndefinedBehaviorSanitizer
# into a folder of its own (build-sanitize/, or $LUMIVEX_SANITIZE_BUILD_DIR)
# and runs the whole suite there once, then names the failed entries.
#
# The whole-program reruns (the comma-decimal locale and the forced SSE4.1
# kernels, with their shards) run the same code again and are left out, and
# so are the fuzz entries, whose targets have a sanitized build of their own
# (tools/fuzz/). The targeted reruns (one setting, one filter) stay. Not a CI
# step: the instrumented suite takes several times the plain one's core time.
# Further arguments go to ctest (-R qorspi runs part of the suite again).
# LUMIVEX_HALIDE_PREBUILT_DIR=<a plain build of the same sources> links its
# kernels instead of running every generator again; LUMIVEX_SANITIZE_JOBS
# sets ctest's parallel runs (all cores by default).
#
# Every report ends its program: UndefinedBehaviorSanitizer does not recover
# (-fno-sanitize-recover), and LeakSanitizer fails a program that leaks at
# exit. Leaks of third-party libraries are suppressed by
# tools/lsan-suppressions.txt, each with its reason; nothing of ours is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMIVEX_SANITIZE_BUILD_DIR:-$root/build-sanitize}
LUMIVEX_BUILD_DIR="$build" LUMIVEX_SKIP_FUZZ_BUILD=1 "$root/tools/build.sh" -DLUMIVEX_SANITIZE=ON \
  ${LUMIVEX_HALIDE_PREBUILT_DIR:+-DLUMIVEX_HALIDE_PREBUILT_DIR="$LUMIVEX_HALIDE_PREBUILT_DIR"}
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:print_summary=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tools/lsan-suppressions.txt:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$build"
status=0
ctest --output-on-failure --no-tests=error -j "${LUMIVEX_SANITIZE_JOBS:-$(nproc)}" --timeout 3600 \
  -E '\.(comma_locale|sse41)(\.shard[0-9]+)?$|^fuzz\.' \
  --output-junit "$build/Testing/sanitize-junit.xml" "$@" || status=$?
"$root/tools/slowest_tests.py" "$build/Testing/sanitize-junit.xml" 10 || true
if [ "$status" != 0 ] && [ -f "$build/Testing/Temporary/LastTestsFailed.log" ]; then
  echo "Failed entries:"
  cat "$build/Testing/Temporary/LastTestsFailed.log"
fi
exit "$status"
