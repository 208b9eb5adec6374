#!/usr/bin/env bash
# Installs every Debian package that building, testing, packaging and playing Inkfall needs.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  libbox2d-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev
  libx11-dev  # the window asks X whether a window manager runs (full screen without one)
  libsqlite3-dev nlohmann-json3-dev libcurl4-openssl-dev
  libfontconfig-dev   # finds the text font
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core   # the text font
  librsvg2-bin        # rsvg-convert: draws the PNG icons from data/icon.svg
  dpkg-dev file       # dpkg-shlibdeps and file: cpack -G DEB reads the library dependencies
  desktop-file-utils appstream man-db  # validators of the menu and AppStream entries, man (tests)
  xvfb xauth xdotool imagemagick x11-utils python3  # the window tests (x11-utils: xprop)
  xdg-utils  # xdg-open: the desktop's opener for the store page and banner links
  gnuplot-nox  # the difficulty curve of docs/levels.md (scripts/level_docs.py)
  clang libclang-rt-14-dev  # libFuzzer for the fuzz targets (scripts/fuzz.sh)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo > /dev/null; then
      echo "setup: these Debian packages are missing: ${missing[*]}" >&2
      echo "setup: run as root or install sudo" >&2
      exit 1
    fi
    SUDO="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
