#!/usr/bin/env bash
# Installs every Debian 12 package that Lumivex needs to build, test and run.
# Idempotent: when everything is already there it only checks and returns.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config ccache file clang-format-14
  libhalide14-0-dev llvm-14-dev
  # the second compiler, with the sanitizer, libFuzzer and OpenMP runtimes (tools/fuzz/)
  clang-16 libclang-rt-16-dev libomp-16-dev
  libopencv-dev libraw-dev libfftw3-dev libboost-dev libboost-regex-dev libeigen3-dev
  pybind11-dev python3-dev
  # package installation from the scripting console, and the installed list
  python3-pip python3-pkg-resources
  libjpeg-dev libtiff-dev libpng-dev libgif-dev zlib1g-dev libssl-dev libexiv2-dev
  qt6-base-dev libgtest-dev libgmock-dev libbenchmark-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  # a movie's sound, played on ALSA's default device
  libasound2-dev
  libsane-dev liberfa-dev libcfitsio-dev
  libfreetype-dev libfontconfig-dev
  # run
  astrometry.net astrometry-data-tycho2-10-19 fonts-noto-cjk fonts-dejavu-core
  qt6-translations-l10n
  # tests
  ffmpeg python3-av xvfb xauth poppler-utils locales
  xdotool xclip sane-utils
  # memcheck: stores made inside an uninstrumented library (FFmpeg's
  # converters), which the sanitizers cannot see
  valgrind
  # the movie information lines checked against the stream facts mediainfo reads
  mediainfo
  # the update check's test certificates
  openssl
  python3-astropy python3-numpy python3-scipy python3-erfa python3-ccdproc
  python3-pywt python3-skimage python3-opencv
  python3-shapely python3-ephem
  # star positions and widths: the oracles of the star measurement
  python3-photutils source-extractor
  # SBIG and ST-4 files (pgmtosbig, sbigtopgm, pgmtost4, st4topgm)
  netpbm
  # star detection and solving peers of the plate solver's tests and benchmarks
  python3-sep astap-cli
  fitsverify libcfitsio-bin
  python3-pil imagemagick libtiff-tools pngcheck
  libimage-exiftool-perl python3-exifread
  libjpeg-turbo-progs giflib-tools
  # benchmark peers
  siril
  libraw-bin python3-tifffile
  # a raw decoder independent of LibRaw, the oracle of the mosaic
  dcraw
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps: installing ${#missing[@]} package(s): ${missing[*]}"
  $SUDO apt-get update
  apt_options=()
  # A throw-away machine (CI sets LUMIVEX_APT_UNSAFE_IO=1) need not sync
  # every unpacked file to disk, which is most of an install's time there.
  if [ "${LUMIVEX_APT_UNSAFE_IO:-0}" = 1 ]; then apt_options+=(-o Dpkg::Options::=--force-unsafe-io); fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${apt_options[@]}" "${missing[@]}"
fi

# The tests run once under a comma-decimal locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "install-deps: generating de_DE.UTF-8"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
