#!/usr/bin/env bash
# Builds the fuzz targets (tools/fuzz/fuzz_*.cpp) with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer into their own folder
# (build-fuzz/ unless LUMIVEX_FUZZ_BUILD_DIR says otherwise): only the targets
# and the libraries they link, never the rest of the tree. Then makes the seed
# corpora from the test fixtures into <folder>/seeds/<target>/.
#
#   tools/fuzz/build.sh [extra cmake arguments]
#
# LUMIVEX_FUZZ_CXX / LUMIVEX_FUZZ_CC name the compilers (clang++-16, clang-16),
# LUMIVEX_FUZZ_JOBS the build's jobs (4). LUMIVEX_HALIDE_PREBUILT_DIR names a
# build of this tree whose Halide kernels are linked as they are, so that no
# generator runs again (tools/build.sh names the main build).
set -euo pipefail

src="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${LUMIVEX_FUZZ_BUILD_DIR:-$src/build-fuzz}"
cxx="${LUMIVEX_FUZZ_CXX:-clang++-16}"
cc="${LUMIVEX_FUZZ_CC:-clang-16}"
jobs="${LUMIVEX_FUZZ_JOBS:-4}"

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$src" CCACHE_NOHASHDIR=1
fi

# Line tables only: stacks of a finding name their lines, at a fraction of
# full debug information's build time. -O1, as libFuzzer's own builds use:
# the targets run as fast for a smoke run and compile in half the time.
config=(-G Ninja -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" "${launcher[@]}"
  -DCMAKE_C_FLAGS=-gline-tables-only -DCMAKE_CXX_FLAGS=-gline-tables-only
  "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG"
  -DLUMIVEX_SANITIZE=ON -DLUMIVEX_FUZZ=ON -DLUMIVEX_BENCHMARKS=OFF
  -DLUMIVEX_HALIDE_PREBUILT_DIR="${LUMIVEX_HALIDE_PREBUILT_DIR:-}" "$@")
# Configured again whenever the arguments differ from the last configure's.
stamp="$build/lumivex-fuzz-configure.txt"
if [ ! -f "$build/CMakeCache.txt" ] || [ "$(cat "$stamp" 2>/dev/null)" != "${config[*]}" ]; then
  cmake -S "$src" -B "$build" "${config[@]}"
  printf '%s' "${config[*]}" >"$stamp"
fi
cmake --build "$build" -j"$jobs" --target lumivex_fuzz_targets
/usr/bin/python3 "$src/tools/fuzz/make_seeds.py" "$src" "$build/seeds"
