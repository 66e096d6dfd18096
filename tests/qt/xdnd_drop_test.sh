#!/usr/bin/env bash
# End to end: another process drags two S98 files onto the running vemto_gui
# with the X drag-and-drop protocol, as a file manager does, and the candidate
# files must appear next to them; then, with -a ticked, it drags their folder,
# and a loop file must appear for each log (and none for the candidates).
# Skips (77) only where Xvfb cannot start.
set -euo pipefail
gui=$1 make_song=$2 tools=$3
source "$tools/xvfb_session.sh"

work=$(mktemp -d)
trap 'stop_session; rm -rf "$work"' EXIT
"$make_song" "$work/first.s98" --minutes 2 >/dev/null
"$make_song" "$work/second song.s98" --minutes 2 --seed 7 >/dev/null

if ! start_xvfb; then
  echo "SKIP: Xvfb cannot start here"
  exit 77
fi
start_gui "$gui" "$work"
# Start field: 110 s (the body repeats every 24 s from 6.96 s: four earlier runs).
/usr/bin/python3 "$X11_TOOLS" type "$VEMTO_TITLE" 392 17 110
timeout 20 /usr/bin/python3 "$X11_TOOLS" drop "$VEMTO_TITLE" "$work/first.s98" "$work/second song.s98"

for _ in $(seq 100); do
  [ -e "$work/second song.s98.0003.s98" ] && break
  sleep 0.1
done
expected="first.s98
first.s98.0000.s98
first.s98.0001.s98
first.s98.0002.s98
first.s98.0003.s98
second song.s98
second song.s98.0000.s98
second song.s98.0001.s98
second song.s98.0002.s98
second song.s98.0003.s98"
actual=$(cd "$work" && ls -1 | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "unexpected files after the drop:"
  echo "$actual"
  exit 1
fi
echo "drop handled: 8 candidate files written"

/usr/bin/python3 "$X11_TOOLS" click "$VEMTO_TITLE" 16 80   # C_a
timeout 20 /usr/bin/python3 "$X11_TOOLS" drop "$VEMTO_TITLE" "$work"
for _ in $(seq 100); do
  [ -e "$work/second song.s98.loop.s98" ] && break
  sleep 0.1
done
loops=$(cd "$work" && ls -1 | grep '\.loop\.' | LC_ALL=C sort)
if [ "$loops" != "$(printf 'first.s98.loop.s98\nsecond song.s98.loop.s98')" ]; then
  echo "unexpected loop files after the folder drop with -a:"
  echo "$loops"
  exit 1
fi
echo "folder drop with -a handled: 2 loop files written"
