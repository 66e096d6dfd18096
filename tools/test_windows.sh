#!/usr/bin/env bash
# Cross-builds the Windows programs and their tests with mingw-w64, runs the
# tests under Wine, and checks the executables: PE32 GUI/console for i386, only
# system DLLs imported, the manifest and MAINICON resources.
#
# The tests run on the 32-bit build under 32-bit Wine where this machine starts
# 32-bit programs; where it does not (some kernels execute none), they run on
# the same sources built for 64-bit Windows (build-win64) under 64-bit Wine.
# VEMTO_WINE_BITS=64 takes the 64-bit path on any machine.
source "$(dirname "$0")/common.sh"
cd "$(dirname "$0")/.."
source tools/wine_session.sh
trap stop_wine EXIT

bits=${VEMTO_WINE_BITS:-}
if [ -z "$bits" ]; then
  if wine_runs_32_bit; then
    bits=32
  else
    bits=64
    echo "windows: this machine does not start 32-bit programs ($WINE_LOADER_32 fails); the tests run on the 64-bit build under 64-bit Wine"
  fi
fi

cross_build() {
  local dir=$1 toolchain=$2
  echo "== $dir: cross-building with $(basename "$toolchain")"
  quietly cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DVEMTO_WERROR=ON
  quietly cmake --build "$dir"
}

cross_build build-win32 cmake/mingw-i686.cmake
[ "$bits" = 64 ] && cross_build build-win64 cmake/mingw-x86_64.cmake

use_wine "$bits"
start_wine null
failed=0
passed=0
for test in tests/vemto_tests.exe tests/win32/vemto_win32_tests.exe; do
  echo "== $WINE_BUILD/$test ($bits-bit Wine)"
  log=$(mktemp)
  status=0
  wine_run "$WINE_BUILD/$test" --gtest_brief=1 >"$log" 2>&1 || status=$?
  cat "$log"
  count=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' "$log" | tail -n 1)
  rm -f "$log"
  if [ "$status" -ne 0 ] || [ -z "$count" ]; then
    echo "$WINE_BUILD/$test failed under $bits-bit Wine (status $status)" >&2
    failed=1
  else
    passed=$((passed + count))
  fi
done
stop_wine

echo "== executables"
# check EXE SUBSYSTEM BITS: the PE kind and machine, the subsystem, and that
# only system DLLs are imported.
check() {
  local exe=$1 subsystem=$2 bits=$3 dump magic format arch
  if [ "$bits" = 32 ]; then
    magic='(PE32)' format=pei-i386 arch=i686
  else
    magic='(PE32+)' format=pei-x86-64 arch=x86_64
  fi
  dump=$("$arch-w64-mingw32-objdump" -p "$exe")
  grep -qF "$magic" <<<"$dump" || { echo "$exe: not $magic" >&2; return 1; }
  grep -q "file format $format" <<<"$dump" || { echo "$exe: not $format" >&2; return 1; }
  grep -q "Subsystem.*($subsystem)" <<<"$dump" || { echo "$exe: not a $subsystem program" >&2; return 1; }
  local dll
  for dll in $(awk '/DLL Name:/ { print toupper($3) }' <<<"$dump"); do
    case "$dll" in
      KERNEL32.DLL|USER32.DLL|GDI32.DLL|SHELL32.DLL|OLE32.DLL|MSVCRT.DLL|ADVAPI32.DLL|COMCTL32.DLL) ;;
      *) echo "$exe imports $dll, which is no system DLL" >&2; return 1 ;;
    esac
  done
  echo "$exe: $magic $format $subsystem, imports $(awk '/DLL Name:/ { printf "%s ", $3 }' <<<"$dump")"
}
check build-win32/vemto_gui.exe "Windows GUI" 32 || failed=1
check build-win32/vemto.exe "Windows CUI" 32 || failed=1
if [ "$bits" = 64 ]; then
  check build-win64/vemto_gui.exe "Windows GUI" 64 || failed=1
  check build-win64/vemto.exe "Windows CUI" 64 || failed=1
fi

resources=$(wrestool -l build-win32/vemto_gui.exe)
echo "$resources"
expect() { grep -q -- "$1" <<<"$resources" || { echo "missing resource: $1" >&2; failed=1; }; }
expect "--type=24 --name=1 --language=1033"
expect "--type=24 --name=1 --language=1041"
expect "--type=14 --name='MAINICON'"
wrestool -x --type=group_icon --name=MAINICON build-win32/vemto_gui.exe -o build-win32/MAINICON.ico
icons=$(icotool -l build-win32/MAINICON.ico)
echo "$icons"
for size in 256 96 48 32 16; do
  grep -q -- "--width=$size --height=$size --bit-depth=8" <<<"$icons" || { echo "missing $size px 8-bit icon" >&2; failed=1; }
done
manifest=$(wrestool -x --raw --type=24 --name=1 --language=1041 build-win32/vemto_gui.exe)
for needle in 'name="Microsoft.Windows.Common-Controls"' 'version="6.0.0.0"' 'publicKeyToken="6595b64144ccf1df"' \
              'level="asInvoker"' 'uiAccess="false"'; do
  grep -qF "$needle" <<<"$manifest" || { echo "manifest lacks $needle" >&2; failed=1; }
done

echo "windows: tests ran on $WINE_BUILD under $bits-bit Wine; build-win32 checked statically"
if [ "$failed" != 0 ]; then
  echo "windows: $passed passed, and a test or check failed (see above)" >&2
  exit 1
fi
echo "windows: $passed passed, 0 failed"
