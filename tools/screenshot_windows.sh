#!/usr/bin/env bash
# Takes a screenshot of vemto_gui.exe under Wine on a private X server, with a
# Japanese font linked behind Tahoma.
#   tools/screenshot_windows.sh [OUT.png]   (default docs/vemto-window-wine.png; run tools/test_windows.sh first)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/vemto-window-wine.png}
source tools/xvfb_session.sh
source tools/wine_session.sh
trap 'stop_wine; stop_session' EXIT
start_xvfb || { echo "screenshot: Xvfb cannot start" >&2; exit 1; }
start_wine x11
wine build-win32/vemto_gui.exe >/dev/null 2>&1 &
GUI_PID=$!
sleep 3
mkdir -p "$(dirname "$out")"
timeout 30 /usr/bin/python3 "$X11_TOOLS" screenshot "$out" "$VEMTO_TITLE"
echo "screenshot: $out"
