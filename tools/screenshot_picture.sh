#!/usr/bin/env bash
# Takes screenshots of the window with the loop picture under the list, for
# the README: a song that loops, and one whose log ends before a second pass
# is complete (no loop). Qt under Xvfb; with --wine, vemto_gui's Windows build
# under Wine (run tools/test_windows.sh, or build picture_window.exe, first).
#   tools/screenshot_picture.sh [--wine] OUT-LOOP.png OUT-NOLOOP.png
#   VEMTO_LANG=en tools/screenshot_picture.sh docs/picture-loop-en.png docs/picture-noloop-en.png
source "$(dirname "$0")/common.sh"
cd "$(dirname "$0")/.."
wine=
if [ "${1:-}" = --wine ]; then wine=1; shift; fi
loop_out=${1:?OUT-LOOP.png}
noloop_out=${2:?OUT-NOLOOP.png}
source tools/xvfb_session.sh
[ -n "$wine" ] && source tools/wine_session.sh
work=$(mktemp -d)
trap '[ -n "$wine" ] && stop_wine; stop_session; rm -rf "$work"' EXIT
build/tools/make_song "$work/song.s98" --minutes 1 >/dev/null
# The same kind of song, its log cut off early in the second pass.
build/tools/make_song "$work/full.s98" --intro 4 --body 30 --minutes 1.2 --version 1 >/dev/null
head -c $(($(stat -c %s "$work/full.s98") * 55 / 100)) "$work/full.s98" >"$work/unfinished.s98"
rm "$work/full.s98"
start_xvfb || { echo "screenshot: Xvfb cannot start" >&2; exit 1; }
if [ -n "$wine" ]; then
  if [ "${VEMTO_WINE_BITS:-}" != 64 ] && wine_runs_32_bit; then use_wine 32; else use_wine 64; fi
  [ -x "$WINE_BUILD/picture_window.exe" ] || { echo "screenshot: no $WINE_BUILD/picture_window.exe" >&2; exit 1; }
  # Wine's UI language follows the locale, English under C: the Japanese window is asked for.
  export VEMTO_LANG=${VEMTO_LANG:-ja}
  start_wine x11
fi

shoot() {
  local song=$1 out=$2
  if [ -n "$wine" ]; then
    (cd "$work" && wine_run "$OLDPWD/$WINE_BUILD/picture_window.exe" "$(basename "$song")") >/dev/null 2>&1 &
  else
    GUI_CONFIG=$(mktemp -d)
    (cd "$work" && XDG_CONFIG_HOME="$GUI_CONFIG" exec "$OLDPWD/build/picture_window" "$song") >/dev/null 2>&1 &
  fi
  GUI_PID=$!
  timeout 60 /usr/bin/python3 "$X11_TOOLS" screenshot /dev/null "$VEMTO_TITLE" >/dev/null
  sleep 2
  /usr/bin/python3 "$X11_TOOLS" resize "$VEMTO_TITLE" 720 628
  sleep 2
  mkdir -p "$(dirname "$out")"
  timeout 30 /usr/bin/python3 "$X11_TOOLS" screenshot "$out" "$VEMTO_TITLE"
  kill "$GUI_PID" 2>/dev/null || true
  wait "$GUI_PID" 2>/dev/null || true
  [ -n "$wine" ] && { timeout 30 wineserver -k 2>/dev/null || true; }
  GUI_PID=
  echo "screenshot: $out"
}
shoot "$work/song.s98" "$loop_out"
shoot "$work/unfinished.s98" "$noloop_out"
