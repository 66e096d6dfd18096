#!/usr/bin/env bash
# Packs the Windows programs with the README: build-win32/vemto-0.05-win32.zip
# (runs on any 32- or 64-bit Windows) and build-win64/vemto-0.05-win64.zip.
#   tools/release_windows.sh      (runs the Windows builds first)
source "$(dirname "$0")/common.sh"
cd "$(dirname "$0")/.."
for arch in i686:32 x86_64:64; do
  dir=build-win${arch#*:}
  quietly cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-${arch%:*}.cmake" -DCMAKE_BUILD_TYPE=Release
  quietly cmake --build "$dir" --target vemto_gui vemto
  zip=$dir/vemto-0.05-win${arch#*:}.zip
  /usr/bin/python3 - "$zip" "$dir" <<'PY'
import sys, zipfile
zip_path, build = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_DEFLATED) as z:
    for source, name in [(build + "/vemto_gui.exe", "vemto/vemto_gui.exe"),
                         (build + "/vemto.exe", "vemto/vemto.exe"),
                         ("README.md", "vemto/README.md")]:
        z.write(source, name)
PY
  echo "release: $zip"
done
