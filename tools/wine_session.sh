# Sourced by scripts that run vemto's Windows programs under Wine (after
# tools/common.sh).
#   wine_runs_32_bit     succeeds when this machine starts the 32-bit Wine loader
#                        (some kernels execute no 32-bit programs at all)
#   use_wine 32|64       picks the Wine loader, the prefix kind and the build
#                        folder: build-win32 or build-win64 (WINE_BUILD)
#   start_wine [DRIVER]  makes a private prefix in WINE_BUILD/wine-DRIVER
#                        (graphics driver "null" unless told otherwise) with a
#                        Japanese font linked behind Tahoma
#   wine_run CMD...      runs a program under that Wine with a time limit
#   stop_wine            ends the wineserver
# Every Wine step runs under `timeout`; its output is shown when it fails.

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export HOME=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
WINE_TIMEOUT=${WINE_TIMEOUT:-600}
WINE_LOADER_32=/usr/lib/wine/wine
WINE_LOADER_64=/usr/lib/wine/wine64

wine_runs_32_bit() {
  [ -x "$WINE_LOADER_32" ] && "$WINE_LOADER_32" --version >/dev/null 2>&1
}

# /usr/bin/wine would take the 32-bit loader whenever it is installed, even
# where it cannot run, so the loader is named directly.
use_wine() {
  case "$1" in
    32) WINE=$WINE_LOADER_32; export WINEARCH=win32 ;;
    64) WINE=$WINE_LOADER_64; export WINEARCH=win64 ;;
    *) echo "use_wine: 32 or 64, not '$1'" >&2; return 1 ;;
  esac
  export WINELOADER=$WINE
  WINE_BITS=$1
  WINE_BUILD=build-win$1
}

start_wine() {
  local driver=${1:-null}
  export WINEPREFIX="$PWD/$WINE_BUILD/wine-$driver"
  if [ ! -e "$WINEPREFIX/system.reg" ]; then
    rm -rf "$WINEPREFIX"
    quietly timeout 300 "$WINE" wineboot -i
    quietly timeout 60 wineserver -w
  fi
  if [ "$driver" = null ]; then
    quietly timeout 60 "$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
  fi
  # Japanese texts: IPA P Gothic (proportional, with narrow kana) behind Tahoma
  # and the UI fonts, as Windows links MS UI Gothic there.
  local font=/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf
  if [ -e "$font" ]; then
    ln -sf "$font" "$WINEPREFIX/drive_c/windows/Fonts/ipagp.ttf"
    local face
    for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "MS UI Gothic"; do
      quietly timeout 60 "$WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
        /v "$face" /t REG_MULTI_SZ /d 'ipagp.ttf,IPAPGothic' /f
    done
  fi
  # Settings take effect in a fresh wineserver.
  stop_wine
}

wine_run() { timeout "$WINE_TIMEOUT" "$WINE" "$@"; }

# Ending a wineserver that is not running is no failure.
stop_wine() {
  [ -n "${WINEPREFIX:-}" ] || return 0
  timeout 60 wineserver -k 2>/dev/null || true
}
