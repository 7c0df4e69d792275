#!/usr/bin/env bash
# Makes the README's tour picture again (docs/tour.png, or the file named)
# with the program itself on a virtual display: the bundled sample adjusted,
# sharpened, saved as FITS and opened again in a new run, whose window is
# captured with the history read back from the file. A second name keeps a
# copy of the saved FITS file there. Builds first when the program is not
# built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMIVEX_BUILD_DIR:-$root/build}
out=${1:-$root/docs/tour.png}
[ -x "$build/bin/lumivex" ] || "$root/tools/build.sh"
xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3 "$root/tools/sample/make_tour.py" \
  "$build/bin/lumivex" "$out" 1024 ${2:+"$(realpath -m "$2")"}
