#!/usr/bin/env bash
# Runs two builds of the vemto command in the automatic mode over the same
# logs and lists, per log, what each answered, then how many answers agree,
# moved or changed between loop and no loop. The logs: those of
# build/tools/make_test_logs and a few of build/tools/make_song.
#   tools/compare_builds.sh OLD_VEMTO NEW_VEMTO [BUILD_DIR]
set -euo pipefail
old=$1
new=$2
build=${3:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/logs"
"$build/tools/make_test_logs" "$work/logs" >/dev/null
"$build/tools/make_song" "$work/logs/example-song.s98" --minutes 3 >/dev/null
"$build/tools/make_song" "$work/logs/example-song-v1.s98" --minutes 3 --version 1 >/dev/null
"$build/tools/make_song" "$work/logs/example-dense.s98" --minutes 4 --dense --body 60 >/dev/null
"$build/tools/make_song" "$work/logs/example-song.vgm" --minutes 3 --vgm >/dev/null
"$build/tools/make_song" "$work/logs/example-song.vgz" --minutes 3 --vgz >/dev/null

# The answer of one build for one log: the loop line, or the reason line.
answer() {  # answer VEMTO LOG
  local dir
  dir=$(mktemp -d -p "$work")
  cp "$2" "$dir/"
  VEMTO_LANG=en "$1" -a "$dir/$(basename "$2")" 2>/dev/null | sed -n 2p | sed 's/; writing it as .*//'
  rm -rf "$dir"
}

same=0 moved=0 gained=0 lost=0 neither=0
printf '%-52s | %-60s | %s\n' log "$(basename "$old")" "$(basename "$new")"
for log in "$work"/logs/*; do
  a=$(answer "$old" "$log")
  b=$(answer "$new" "$log")
  name=$(basename "$log")
  if [ "$a" = "$b" ]; then
    case $a in Loop*) same=$((same + 1)) ;; *) neither=$((neither + 1)) ;; esac
    continue
  fi
  printf '%-52s | %-60s | %s\n' "$name" "$a" "$b"
  case "$a|$b" in
    Loop*\|Loop*) moved=$((moved + 1)) ;;
    Loop*) lost=$((lost + 1)) ;;
    *\|Loop*) gained=$((gained + 1)) ;;
    *) neither=$((neither + 1)) ;;
  esac
done
echo
echo "same loop: $same; loop moved: $moved; loop only in the new: $gained; loop only in the old: $lost; no loop in either (or another reason): $neither"
