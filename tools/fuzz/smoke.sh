#!/usr/bin/env bash
# One fuzz target's smoke run: its seeds and a few seconds of mutations, in a
# scratch corpus so that the seeds stay as made. Fails on any finding.
#
#   tools/fuzz/smoke.sh FUZZ_BUILD_DIR NAME SECONDS
set -euo pipefail
build="$1" name="$2" seconds="$3"
work="$(mktemp -d "${TMPDIR:-/tmp}/fuzz-smoke-$name-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
export OMP_NUM_THREADS="${OMP_NUM_THREADS:-2}"
# Stacks with names and lines: the sanitizers find no symbolizer by
# themselves under Debian's versioned clang.
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] && command -v llvm-symbolizer >/dev/null; then
  export ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer)"
fi
# A finding's input is kept beside the build for its report.
mkdir -p "$build/findings/$name"
"$build/bin/fuzz_$name" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 -malloc_limit_mb=1024 \
  -artifact_prefix="$build/findings/$name/" -print_final_stats=1 \
  "$work/corpus" "$build/seeds/$name"
