#!/usr/bin/env bash
# Installs the Debian packages that vemto's build, tests and tools need.
# Idempotent: installs only what is missing and says nothing when all is there.
set -euo pipefail

packages=(
  # build and tests
  cmake ninja-build g++ pkg-config googletest libgtest-dev libbenchmark-dev time
  # the Qt window, its Japanese font, and the headless desktop its tests use
  qt6-base-dev fonts-ipafont-gothic xvfb x11-utils python3 python3-xlib
  # fuzzing
  clang libclang-rt-14-dev
  # the icon, drawn from its SVG
  librsvg2-bin
  # the 32-bit Windows program, its tests under Wine, and its resource check
  g++-mingw-w64-i686-posix mingw-w64-i686-dev wine wine32:i386 icoutils
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Wine's 32-bit half comes from the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then dpkg --add-architecture i386; fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
