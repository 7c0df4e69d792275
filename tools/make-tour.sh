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
# The window takes four fifths of the screen: 1600 px, the width at which
# the ribbon's first page shows whole, with no scroll arrow.
xvfb-run -a -s "-screen 0 2000x1250x24" /usr/bin/python3 "$root/tools/sample/make_tour.py" \
  "$build/bin/lumivex" "$out" 0 ${2:+"$(realpath -m "$2")"}
