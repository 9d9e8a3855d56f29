#!/usr/bin/env bash
# Installs the Debian packages that building and running Quartz Horizon needs.
# As root it runs apt-get; otherwise it prints the apt-get line to run.
# Usage: scripts/deps.sh run|web|dos|count|test   (web: what scripts/run-web needs;
#   dos: what scripts/build-dos and scripts/run-dos need; count: scripts/count-i486)
set -euo pipefail

build_pkgs=(build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev libcli11-dev ffmpeg)
web_pkgs=(emscripten nodejs)
dos_pkgs=(nasm libc6-dev-i386 lib32stdc++-12-dev musl-dev:i386 dosbox)
count_pkgs=(valgrind libc6-dev-i386 lib32stdc++-12-dev musl-dev:i386)
test_pkgs=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xauth x11-apps xdotool openbox
           lib32gcc-12-dev
           "${web_pkgs[@]}" "${dos_pkgs[@]}" chromium chromium-driver python3-selenium imagemagick sox libxmp-dev libopenmpt-dev openmpt123 xmp bomberclone-data flobopuyo ballz-data
           firefox-esr pulseaudio pulseaudio-utils webkit2gtk-driver)

want=("${build_pkgs[@]}")
[ "${1:-run}" = web ] && want+=("${web_pkgs[@]}")
[ "${1:-run}" = dos ] && want+=("${dos_pkgs[@]}")
[ "${1:-run}" = count ] && want+=("${count_pkgs[@]}")
[ "${1:-run}" = test ] && want+=("${test_pkgs[@]}")

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # musl's i386 C library (string functions for HORIZON.EXE) is an i386 package.
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "These Debian packages are missing. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
