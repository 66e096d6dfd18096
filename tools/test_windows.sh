#!/usr/bin/env bash
# Cross-builds the 32-bit Windows programs and their tests with mingw-w64, runs
# the tests under Wine, and checks the executables: PE32 GUI/console for i386,
# only system DLLs imported, the manifest and MAINICON resources.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/wine_session.sh
trap stop_wine EXIT

cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  -DVEMTO_WERROR=ON >/dev/null
cmake --build build-win32

start_wine null
failed=0
for test in build-win32/tests/vemto_tests.exe build-win32/tests/win32/vemto_win32_tests.exe; do
  echo "== $test (Wine)"
  if ! wine_run "$test" --gtest_brief=1; then failed=1; fi
done
stop_wine

echo "== executables"
check() {
  local exe=$1 subsystem=$2 dump
  dump=$(i686-w64-mingw32-objdump -p "$exe")
  grep -q 'Magic.*(PE32)' <<<"$dump" || { echo "$exe: not PE32"; return 1; }
  grep -q 'file format pei-i386' <<<"$dump" || { echo "$exe: not i386"; return 1; }
  grep -q "Subsystem.*($subsystem)" <<<"$dump" || { echo "$exe: not a $subsystem program"; return 1; }
  local dll
  for dll in $(awk '/DLL Name:/ { print toupper($3) }' <<<"$dump"); do
    case "$dll" in
      KERNEL32.DLL|USER32.DLL|GDI32.DLL|SHELL32.DLL|MSVCRT.DLL|ADVAPI32.DLL|COMCTL32.DLL) ;;
      *) echo "$exe imports $dll, which is no system DLL"; return 1 ;;
    esac
  done
  echo "$exe: PE32 i386 $subsystem, imports $(awk '/DLL Name:/ { printf "%s ", $3 }' <<<"$dump")"
}
check build-win32/vemto_gui.exe "Windows GUI" || failed=1
check build-win32/vemto.exe "Windows CUI" || failed=1

resources=$(wrestool -l build-win32/vemto_gui.exe)
echo "$resources"
expect() { grep -q -- "$1" <<<"$resources" || { echo "missing resource: $1"; failed=1; }; }
expect "--type=24 --name=1 --language=1033"
expect "--type=24 --name=1 --language=1041"
expect "--type=14 --name='MAINICON'"
wrestool -x --type=group_icon --name=MAINICON build-win32/vemto_gui.exe -o build-win32/MAINICON.ico
icons=$(icotool -l build-win32/MAINICON.ico)
echo "$icons"
for size in 256 96 48 32 16; do
  grep -q -- "--width=$size --height=$size --bit-depth=8" <<<"$icons" || { echo "missing $size px 8-bit icon"; failed=1; }
done
manifest=$(wrestool -x --raw --type=24 --name=1 --language=1041 build-win32/vemto_gui.exe)
for needle in 'name="Microsoft.Windows.Common-Controls"' 'version="6.0.0.0"' 'publicKeyToken="6595b64144ccf1df"' \
              'level="asInvoker"' 'uiAccess="false"'; do
  grep -qF "$needle" <<<"$manifest" || { echo "manifest lacks $needle"; failed=1; }
done

[ "$failed" = 0 ] && echo "Windows: 2 passed, 0 failed" || { echo "Windows checks failed"; exit 1; }
