# Sourced by scripts that run vemto's Windows programs under 32-bit Wine.
#   start_wine [null]   makes a private prefix in build-win32/wine (graphics
#                       driver "null" unless told otherwise) with a Japanese font
#                       linked behind Tahoma; `wine_run CMD...` then runs a
#                       program with a time limit; stop_wine ends the wineserver.

export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export HOME=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
WINE_TIMEOUT=${WINE_TIMEOUT:-600}

start_wine() {
  local driver=${1:-null}
  export WINEPREFIX="$PWD/build-win32/wine-$driver"
  if [ ! -e "$WINEPREFIX/system.reg" ]; then
    rm -rf "$WINEPREFIX"
    timeout 300 wineboot -i >/dev/null 2>&1
    timeout 60 wineserver -w || true
  fi
  if [ "$driver" = null ]; then
    timeout 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  fi
  # Japanese texts: IPA Gothic behind Tahoma and the UI fonts.
  local font=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
  if [ -e "$font" ]; then
    ln -sf "$font" "$WINEPREFIX/drive_c/windows/Fonts/ipag.ttf"
    for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "MS UI Gothic"; do
      timeout 60 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
        /v "$face" /t REG_MULTI_SZ /d 'ipag.ttf,IPAGothic' /f >/dev/null 2>&1
    done
  fi
  # Settings take effect in a fresh wineserver.
  timeout 60 wineserver -k 2>/dev/null || true
}

wine_run() { timeout "$WINE_TIMEOUT" wine "$@"; }

stop_wine() { timeout 60 wineserver -k 2>/dev/null || true; }
