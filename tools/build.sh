#!/usr/bin/env bash
# Configures and builds Lumivex into ./build (or $LUMIVEX_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMIVEX_BUILD_DIR:-$root/build}
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# The layering test reads CMake's file-API reply, which CMake writes only for
# queries that exist before it configures.
mkdir -p "$build/.cmake/api/v1/query/client-lumivex"
touch "$build/.cmake/api/v1/query/client-lumivex/codemodel-v2"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@"
# LUMIVEX_BUILD_TARGET builds one target in place of everything.
cmake --build "$build" -j "$(nproc)" ${LUMIVEX_BUILD_TARGET:+--target "$LUMIVEX_BUILD_TARGET"}
# The fuzz targets' clang build is a build, not a test: made here where clang
# and its libFuzzer runtime are installed (the main build then registers
# `fuzz.build`), so that the suite's entry finds it done and only checks it.
# It links the kernels this build generated. LUMIVEX_SKIP_FUZZ_BUILD=1 leaves
# it for later (the program does not need it).
if [ "${LUMIVEX_SKIP_FUZZ_BUILD:-0}" != 1 ] && (cd "$build" && ctest -N -R '^fuzz\.build$' | grep -q '^Total Tests: 1$'); then
  fuzz_cxx=$(sed -n 's/^LUMIVEX_FUZZ_CXX_PATH:FILEPATH=//p' "$build/CMakeCache.txt")
  LUMIVEX_FUZZ_BUILD_DIR=$(sed -n 's/^LUMIVEX_FUZZ_BUILD_DIR:PATH=//p' "$build/CMakeCache.txt") \
    LUMIVEX_FUZZ_CXX="$fuzz_cxx" LUMIVEX_FUZZ_CC="${fuzz_cxx/++/}" \
    LUMIVEX_FUZZ_JOBS="$(nproc)" LUMIVEX_HALIDE_PREBUILT_DIR="$build" "$root/tools/fuzz/build.sh"
fi
