#!/usr/bin/env bash
# Takes a screenshot of the vemto window under Xvfb for the README: widened by
# the user, -a ticked, a song dropped, its loop line readable whole.
#   tools/screenshot.sh [OUT.png]     (default docs/vemto-window.png; build first)
#   VEMTO_LANG=en tools/screenshot.sh docs/vemto-window-en.png   (the English window)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/vemto-window.png}
source tools/xvfb_session.sh
work=$(mktemp -d)
trap 'stop_session; rm -rf "$work"' EXIT
build/tools/make_song "$work/song.s98" --minutes 2 >/dev/null
start_xvfb || { echo "screenshot: Xvfb cannot start" >&2; exit 1; }
start_gui "$PWD/build/vemto_gui" "$work"
/usr/bin/python3 "$X11_TOOLS" resize "$VEMTO_TITLE" 640 378
/usr/bin/python3 "$X11_TOOLS" click "$VEMTO_TITLE" 16 80   # C_a
timeout 20 /usr/bin/python3 "$X11_TOOLS" drop "$VEMTO_TITLE" "$work/song.s98"
sleep 1
mkdir -p "$(dirname "$out")"
/usr/bin/python3 "$X11_TOOLS" screenshot "$out" "$VEMTO_TITLE"
echo "screenshot: $out"
