#!/usr/bin/env bash
# Builds everything and starts the vemto window. Without a desktop (no DISPLAY
# and no WAYLAND_DISPLAY) it shows the tool's job with the command-line face
# instead: it makes a song with a known loop, searches it from a given second,
# then finds its loop by itself.
source "$(dirname "$0")/common.sh"
cd "$(dirname "$0")/.."
tools/setup.sh
quietly cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/vemto_gui
fi

echo "run: the window needs a desktop (neither DISPLAY nor WAYLAND_DISPLAY is set); here is the same search with the vemto command"
work=$(mktemp -d)
echo "\$ build/tools/make_song $work/song.s98 --minutes 3"
build/tools/make_song "$work/song.s98" --minutes 3
echo "\$ build/vemto -s 110 -l 3 $work/song.s98"
build/vemto -s 110 -l 3 "$work/song.s98"
echo "\$ build/vemto -a $work/song.s98"
build/vemto -a "$work/song.s98"
echo "run: the looping files are in $work:"
ls -l "$work"
