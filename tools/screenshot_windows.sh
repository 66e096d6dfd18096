#!/usr/bin/env bash
# Takes a screenshot of vemto_gui.exe under Wine on a private X server, with a
# Japanese font linked behind Tahoma: widened by the user, -a ticked, a song
# dropped, its loop line readable whole. Uses the 32-bit build where this
# machine starts 32-bit programs, else the 64-bit one.
#   tools/screenshot_windows.sh [OUT.png]   (default docs/vemto-window-wine.png; run tools/test_windows.sh first)
#   VEMTO_LANG=en tools/screenshot_windows.sh docs/vemto-window-wine-en.png   (the English window)
source "$(dirname "$0")/common.sh"
cd "$(dirname "$0")/.."
out=${1:-docs/vemto-window-wine.png}
source tools/xvfb_session.sh
source tools/wine_session.sh
# Wine's UI language follows the locale, English under C: the Japanese window is asked for.
export VEMTO_LANG=${VEMTO_LANG:-ja}
trap 'stop_wine; stop_session' EXIT
if wine_runs_32_bit; then use_wine 32; else use_wine 64; fi
[ -x "$WINE_BUILD/vemto_gui.exe" ] || { echo "screenshot: no $WINE_BUILD/vemto_gui.exe; run tools/test_windows.sh first" >&2; exit 1; }
start_xvfb || { echo "screenshot: Xvfb cannot start" >&2; exit 1; }
start_wine x11
# The form as it starts, whatever an earlier run saved.
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/vemto
work=$(mktemp -d)
trap 'stop_wine; stop_session; rm -rf "$work"' EXIT
build/tools/make_song "$work/song.s98" --minutes 2 >/dev/null
log=$(mktemp)
wine_run "$WINE_BUILD/vemto_gui.exe" >"$log" 2>&1 &
GUI_PID=$!
if ! timeout 30 /usr/bin/python3 "$X11_TOOLS" screenshot /dev/null "$VEMTO_TITLE" >/dev/null; then
  echo "screenshot: the window did not appear; Wine said:" >&2
  tail -n 20 "$log" >&2
  exit 1
fi
sleep 2
/usr/bin/python3 "$X11_TOOLS" resize "$VEMTO_TITLE" 640 378
/usr/bin/python3 "$X11_TOOLS" click "$VEMTO_TITLE" 16 80   # C_a
timeout 20 /usr/bin/python3 "$X11_TOOLS" drop "$VEMTO_TITLE" "$work/song.s98"
sleep 2
mkdir -p "$(dirname "$out")"
timeout 30 /usr/bin/python3 "$X11_TOOLS" screenshot "$out" "$VEMTO_TITLE"
echo "screenshot: $out"
