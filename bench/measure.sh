#!/usr/bin/env bash
# Measures the whole vemto process (wall time and peak memory, /usr/bin/time -v)
# on generated songs, next to the floor: a program that only reads the input
# once, walks its command stream once and writes the same output bytes.
# Then the automatic mode (vemto -a) against the ordinary search on the same song.
#   bench/measure.sh [RUNS]      (build first with -DVEMTO_BUILD_BENCH=ON; default 5 runs, median)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name, minutes, start second
cases=("10-minute song:10:570" "60-minute song:60:3570" "1 GiB of candidates:100:5400")

# Runs a command under /usr/bin/time -v and prints "seconds kilobytes": the wall
# time to the microsecond from the shell's clock (time -v rounds to 10 ms), the
# peak resident memory from time -v.
measure() {
  local begin=$EPOCHREALTIME
  /usr/bin/time -v "$@" 2>"$work/time.txt" >/dev/null
  local end=$EPOCHREALTIME
  awk -v b="$begin" -v e="$end" -F': ' '/Maximum resident set size/ { kb = $2 }
              END { printf "%.4f %d\n", e - b, kb }' "$work/time.txt"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The cut and the loop targets of the candidates vemto wrote (version 3 files with a tag).
offsets() {
  /usr/bin/python3 - "$@" <<'PY'
import struct, sys
files = sorted(sys.argv[1:])
cut = struct.unpack_from("<I", open(files[0], "rb").read(0x20), 0x10)[0] - 1
print(cut, *[struct.unpack_from("<I", open(f, "rb").read(0x20), 0x18)[0] for f in files])
PY
}

printf '| input | input MB | kept events | candidates | output MB | vemto s | floor s | ratio | vemto peak MB | memory bound MB |\n'
printf '|---|---|---|---|---|---|---|---|---|---|\n'
for case in "${cases[@]}"; do
  IFS=: read -r name minutes start <<<"$case"
  song="$work/song.s98"
  build/tools/make_song "$song" --minutes "$minutes" >/dev/null
  events=$(build/vemto -s "$start" -l 3 -o "$song" >/dev/null; grep -c ':' "$song.log" | awk '{ print $1 - 1 }')
  rm -f "$song".*
  : >"$work/vemto.txt"; : >"$work/floor.txt"
  for _ in $(seq "$runs"); do
    rm -f "$song".*
    measure build/vemto -s "$start" -l 3 "$song" >>"$work/vemto.txt"
  done
  read -r -a found <<<"$(offsets "$song".[0-9]*.s98)"
  mkdir -p "$work/expected" && rm -f "$work/expected"/* && cp "$song".[0-9]*.s98 "$work/expected/"
  candidates=$(( ${#found[@]} - 1 ))
  output=$(cat "$song".[0-9]*.s98 | wc -c)
  for _ in $(seq "$runs"); do
    rm -f "$song".*
    measure build/bench/vemto_floor "$song" "${found[@]}" >>"$work/floor.txt"
  done
  for f in "$work/expected"/*; do cmp -s "$f" "$work/$(basename "$f")" || { echo "floor wrote other bytes: $f" >&2; exit 1; }; done
  rm -f "$song".*
  size=$(stat -c %s "$song")
  vemto_s=$(cut -d' ' -f1 "$work/vemto.txt" | median)
  floor_s=$(cut -d' ' -f1 "$work/floor.txt" | median)
  vemto_kb=$(cut -d' ' -f2 "$work/vemto.txt" | sort -n | tail -1)
  awk -v n="$name" -v size="$size" -v ev="$events" -v c="$candidates" -v out="$output" -v vs="$vemto_s" -v fs="$floor_s" -v kb="$vemto_kb" \
    'BEGIN { printf "| %s | %.1f | %d | %d | %.0f | %.4f | %.4f | %.2f | %.1f | %.1f |\n", n, size / 1e6, ev, c, out / 1e6, vs, fs, (fs > 0 ? vs / fs : 0), kb / 1024, (size + 12 * ev) / 1048576 + 8 }'
done

# The automatic mode: the whole `vemto -a` process beside the ordinary search
# of the same song (-s 30 s before the end, -l 3), and its peak memory against
# the file size + 32 bytes per write + 8 MB.
writes() {
  /usr/bin/python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
at, n = struct.unpack_from("<I", data, 0x14)[0], 0
while at < len(data):
    c = data[at]
    if c in (0, 1):
        if not (c == 0 and 0x24 <= data[at + 1] <= 0x27): n += 1
        at += 3
    elif c == 0xFE:
        at += 1
        while data[at] & 0x80: at += 1
        at += 1
    elif c == 0xFD: break
    else: at += 1
print(n)
PY
}

printf '\n| input | input MB | writes | vemto -a s | ordinary search s | ratio | -a peak MB | memory bound MB |\n'
printf '|---|---|---|---|---|---|---|---|\n'
for case in "4-minute song:4:210" "60-minute song:60:3570"; do
  IFS=: read -r name minutes start <<<"$case"
  song="$work/song.s98"
  build/tools/make_song "$song" --minutes "$minutes" >/dev/null
  count=$(writes "$song")
  : >"$work/auto.txt"; : >"$work/ordinary.txt"
  for _ in $(seq "$runs"); do
    rm -f "$song".*
    measure build/vemto -a "$song" >>"$work/auto.txt"
    [ -e "$song.loop.s98" ] || { echo "vemto -a found no loop in the $name" >&2; exit 1; }
    rm -f "$song".*
    measure build/vemto -s "$start" -l 3 "$song" >>"$work/ordinary.txt"
  done
  rm -f "$song".*
  size=$(stat -c %s "$song")
  auto_s=$(cut -d' ' -f1 "$work/auto.txt" | median)
  ordinary_s=$(cut -d' ' -f1 "$work/ordinary.txt" | median)
  auto_kb=$(cut -d' ' -f2 "$work/auto.txt" | sort -n | tail -1)
  awk -v n="$name" -v size="$size" -v w="$count" -v as="$auto_s" -v os="$ordinary_s" -v kb="$auto_kb" \
    'BEGIN { printf "| %s | %.1f | %d | %.4f | %.4f | %.2f | %.1f | %.1f |\n", n, size / 1e6, w, as, os, (os > 0 ? as / os : 0), kb / 1024, (size + 32 * w) / 1048576 + 8 }'
done
