#!/usr/bin/env bash
# Installs the Debian packages that vemto's build, tests and tools need.
# Idempotent: installs only what is missing and says nothing when all is there.
source "$(dirname "$0")/common.sh"

packages=(
  # build and tests
  cmake ninja-build g++ pkg-config googletest libgtest-dev libbenchmark-dev time hyperfine
  # the catalogs of the English texts (msgfmt)
  gettext
  # VGZ input (zlib, also for the Windows builds)
  zlib1g-dev libz-mingw-w64-dev
  # the vemto command's JSON answers (header-only, also for the Windows builds)
  nlohmann-json3-dev
  # the test that validates those answers against docs/answer.schema.json
  python3-jsonschema
  # the Qt window, its Japanese font, and the headless desktop its tests use
  qt6-base-dev fonts-ipafont-gothic xvfb x11-utils python3 python3-xlib
  # fuzzing
  clang libclang-rt-14-dev
  # the icon, drawn from its SVG
  librsvg2-bin
  # the Debian package and its checks
  dpkg-dev lintian appstream desktop-file-utils man-db
  # the Windows programs, their tests under 32-bit or 64-bit Wine (the kernel
  # decides which can run), Wine's own Tahoma, and the resource check
  g++-mingw-w64-i686-posix mingw-w64-i686-dev wine wine32:i386
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine64 fonts-wine icoutils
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
quietly apt-get update
quietly apt-get install -y --no-install-recommends "${missing[@]}"
echo "setup: installed"
