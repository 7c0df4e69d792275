#!/usr/bin/env bash
# Builds the program (without tests, benchmarks or fuzz targets) and launches it on the
# bundled star field (or on the files given). With a display the window
# opens; without one the program runs on a virtual display (xvfb-run), writes a PNG of its main window once
# the image shows, prints the PNG's path and ends through its exit command.
# The run keeps its settings, data and swap files in a private temporary
# folder; the PNG is written to the build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMIVEX_BUILD_DIR:-$root/build}
# The program alone: tests, benchmarks and fuzz targets wait for the test run.
LUMIVEX_BUILD_TARGET=lumivex_program LUMIVEX_SKIP_FUZZ_BUILD=1 "$root/tools/build.sh"
run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
mkdir -m 700 "$run/runtime"
export LUMIVEX_SETTINGS_USER="$run/user.reg" LUMIVEX_SETTINGS_MACHINE="$run/machine.reg"
export XDG_CACHE_HOME="$run/cache" XDG_CONFIG_HOME="$run/config" XDG_DATA_HOME="$run/data" XDG_RUNTIME_DIR="$run/runtime"
if [ "$#" -eq 0 ]; then set -- "$root/samples/starfield.fits"; fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$build/bin/lumivex" "$@"
else
  /usr/bin/python3 "$root/tools/sample/drive_headless.py" "$build/bin/lumivex" "$build/lumivex-window.png" "$@"
fi
