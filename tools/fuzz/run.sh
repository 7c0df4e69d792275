#!/usr/bin/env bash
# Builds the fuzz targets (build.sh) and runs every one for SECONDS, at most
# LUMIVEX_FUZZ_PARALLEL (6) at once, each keeping its corpus in
# <build>/corpus/<target>/ between runs and its findings in
# <build>/findings/<target>/; then prints each target's executions per second
# and result. Exits non-zero when any target found something.
# LUMIVEX_FUZZ_SKIP_BUILD=1 runs the targets as they are built.
#
#   tools/fuzz/run.sh SECONDS [TARGET...]
set -euo pipefail
if [ "$#" -lt 1 ]; then
  echo "usage: $0 SECONDS [TARGET...]" >&2
  exit 2
fi
seconds="$1"
shift
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${LUMIVEX_FUZZ_BUILD_DIR:-$src/build-fuzz}"
export LUMIVEX_FUZZ_BUILD_DIR="$build"
if [ "${LUMIVEX_FUZZ_SKIP_BUILD:-0}" != 1 ]; then
  "$src/tools/fuzz/build.sh"
fi

if [ "$#" -gt 0 ]; then
  names=("$@")
else
  names=()
  for f in "$build"/bin/fuzz_*; do names+=("$(basename "$f" | sed 's/^fuzz_//')"); done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
export OMP_NUM_THREADS="${OMP_NUM_THREADS:-2}"
# Stacks with names and lines: the sanitizers find no symbolizer by
# themselves under Debian's versioned clang.
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] && command -v llvm-symbolizer >/dev/null; then
  export ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer)"
fi
logs="$build/logs"
mkdir -p "$logs"
run_one() {
  local name="$1"
  mkdir -p "$build/corpus/$name" "$build/findings/$name"
  if "$build/bin/fuzz_$name" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 -malloc_limit_mb=1024 \
    -artifact_prefix="$build/findings/$name/" -print_final_stats=1 \
    "$build/corpus/$name" "$build/seeds/$name" >"$logs/$name.log" 2>&1; then
    echo 0 >"$logs/$name.rc"
  else
    echo $? >"$logs/$name.rc"
  fi
}
export -f run_one
export build seconds logs
printf '%s\n' "${names[@]}" | xargs -P "${LUMIVEX_FUZZ_PARALLEL:-6}" -I{} bash -c 'run_one {}'

status=0
printf '%-18s %12s %12s %8s  %s\n' target "execs/s" executions corpus result
for name in "${names[@]}"; do
  log="$logs/$name.log"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  total="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  corpus="$(find "$build/corpus/$name" -type f | wc -l)"
  if [ "$(cat "$logs/$name.rc")" = 0 ]; then
    result="no finding"
  else
    result="FINDING (see $log and $build/findings/$name/)"
    status=1
  fi
  printf '%-18s %12s %12s %8s  %s\n' "$name" "${rate:-?}" "${total:-?}" "$corpus" "$result"
done
exit "$status"
