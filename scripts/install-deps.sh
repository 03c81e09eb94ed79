#!/usr/bin/env bash
# Installs every Debian 12 package that Quillery's build, its tests and the program itself need.
# Only what is missing is installed; running it twice is harmless.
set -euo pipefail

PACKAGES=(
  # toolchain (mold links the many test and benchmark programs in a fraction of ld's time)
  g++ cmake ninja-build pkg-config make git mold
  # libraries of the program
  libimgui-dev libstb-dev libglfw3-dev libgl-dev libglu1-mesa-dev
  # the pen tablet's events (XInput 2), and the RandR header that GLFW's X11 header reads
  libx11-dev libxi-dev libxrandr-dev
  lib2geom-dev libharfbuzz-dev libfreetype-dev libicu-dev libpugixml-dev
  libpng-dev libjpeg-dev libtiff-dev zlib1g-dev libbrotli-dev
  liblua5.4-dev libre2-dev libspdlog-dev libfmt-dev
  # interface fonts; Noto's Arabic and Hebrew faces are the interface's fallback for those scripts
  fonts-inter fonts-inter-variable fonts-dejavu-core fonts-noto-core
  # programs the running editor calls
  curl ttfautohint xdg-utils ffmpeg libglib2.0-bin zenity
  # the clipboard programs that take a copied image (X11 and Wayland)
  xclip wl-clipboard
  # tests and benchmarks (the test build compiles the benchmarks, simdjson's comparison too)
  libgtest-dev libgmock-dev googletest libbenchmark-dev libsimdjson-dev
  xvfb xauth
  # independent peers used only by the tests
  python3-fonttools fontmake opentype-sanitizer libharfbuzz-bin woff2
  python3-ufolib2 python3-glyphslib
  # the round buffer of a centre line, against which round brush strokes are checked; and
  # xmllint for the ink trace pictures
  python3-shapely libxml2-utils
  # real SVG drawings and an independent renderer of them for the SVG import tests
  adwaita-icon-theme breeze-icon-theme librsvg2-bin
  # independent readers and renderers of the poster PDF and PNG files, and a stroker to compare
  poppler-utils qpdf pngcheck python3-cairo
  # image writers and tracers for the scan and writing-grid tests (PDF readers above)
  python3-pil python3-opencv python3-skimage potrace
)

# `install-deps.sh fuzz` adds the fuzzing toolchain (make fuzz), which `make test` does not need.
if [ "${1:-}" = "fuzz" ]; then
  PACKAGES+=(clang-16 libclang-rt-16-dev)
fi

# `install-deps.sh bench` adds what only the benchmarks' runs compare against (make bench).
if [ "${1:-}" = "bench" ]; then
  PACKAGES+=(python3-booleanoperations)
  # profilers for looking into the benchmarks
  PACKAGES+=(linux-perf valgrind)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
