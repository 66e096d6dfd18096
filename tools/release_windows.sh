#!/usr/bin/env bash
# Packs the Windows programs with the README into build-win32/vemto-0.05-win32.zip.
#   tools/release_windows.sh      (runs the Windows build first)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-win32 --target vemto_gui vemto
zip=build-win32/vemto-0.05-win32.zip
/usr/bin/python3 - "$zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for source, name in [("build-win32/vemto_gui.exe", "vemto/vemto_gui.exe"),
                         ("build-win32/vemto.exe", "vemto/vemto.exe"),
                         ("README.md", "vemto/README.md")]:
        z.write(source, name)
PY
echo "release: $zip"
