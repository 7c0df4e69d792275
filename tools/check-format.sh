#!/usr/bin/env bash
# Reports every C++ file of the tree that differs from the root .clang-format
# (clang-format-14, the version Debian 12 ships); exit status 1 when one does.
# Only files under version control are checked, so build folders and the
# headers that CMake and Halide generate never are.
#   tools/check-format.sh            # the whole tree
#   tools/check-format.sh FILE...    # only these files (e.g. the changed ones)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$format" >/dev/null; then
  echo "check-format: $format not found (apt-get install clang-format-14)" >&2
  exit 2
fi
if [ "$#" -gt 0 ]; then
  files=()
  for f in "$@"; do
    case "$f" in *.cpp | *.cc | *.cxx | *.h | *.hpp) files+=("$f") ;; esac
  done
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.cc' '*.cxx' '*.h' '*.hpp' ':!:build*/**')
fi
[ "${#files[@]}" -eq 0 ] && exit 0
# xargs answers 123 when any run failed; one status for every difference.
if ! printf '%s\0' "${files[@]}" | xargs -0 -n 32 -P "$(nproc)" "$format" --dry-run -Werror --style=file; then
  echo "check-format: files differ from .clang-format (run $format -i on them)" >&2
  exit 1
fi
