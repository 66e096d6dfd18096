#!/usr/bin/env bash
# Measures whole vemto processes on generated inputs: the time with hyperfine
# (median of RUNS runs after warm-up, page cache warm), the peak memory with
# /usr/bin/time -v; the two commands of a printed ratio are timed in
# alternating rounds. Eight tables:
#   1. vemto beside the floor: a program that only reads the input once, walks
#      its command stream once (counting kept writes, adding up the waits) and
#      writes the same output bytes;
#   2. one write repeated 500 000 times with a 10 000-write window, beside the
#      same job with the direct (quadratic) scan;
#   3. a real-size 4-minute log, beside the process start alone;
#   4. the automatic mode beside the ordinary search of the same song (and
#      beside the automatic mode of another build, BEFORE=path/to/vemto);
#   5. the automatic mode on the same music as S98, VGM and VGZ;
#   6. the automatic mode with the loop picture written as SVG (--picture)
#      beside it without;
#   7. --check on a folder of 400 looping files (S98 at 10 ms and 1 ms ticks,
#      VGM; 1 to 3 minutes each) beside the automatic mode on the same folder;
#   8. --split on logs of many 3-minute songs (30 minutes and 2 hours, S98
#      and VGM) beside the automatic mode on the same log.
#   [BEFORE=OTHER/vemto] [TABLES="4 5"] bench/measure.sh [RUNS]
#   (build first with -DVEMTO_BUILD_BENCH=ON; default 15 runs, every table)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v hyperfine >/dev/null || { echo "measure: hyperfine is missing (tools/setup.sh installs it)" >&2; exit 1; }

# The median wall time of a command, in seconds.
seconds() {
  hyperfine -N --style none --warmup 3 --runs "$runs" --export-json "$work/h.json" -- "$*" >"$work/h.log" 2>&1 ||
    { cat "$work/h.log" >&2; return 1; }
  /usr/bin/python3 -c 'import json,sys; print("%.4f" % json.load(open(sys.argv[1]))["results"][0]["median"])' "$work/h.json"
}

# The median wall times of two or more commands, in seconds: timed in
# alternating rounds of three runs (the order turned each round), so that the
# machine's slower and faster spells fall on all alike and their ratios do not
# depend on which ran first. With -i, a command's failing exit status is
# timed like success (vemto answers 1 when any file of a folder has no loop).
paired_seconds() {  # paired_seconds [-i] "COMMAND A" "COMMAND B" ["COMMAND C"...]
  local ignore=
  if [ "$1" = -i ]; then ignore=--ignore-failure; shift; fi
  /usr/bin/python3 - "$runs" "$work" "$ignore" "$@" <<'PY'
import json, statistics, subprocess, sys
runs, work, ignore, commands = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:]
times = [[] for _ in commands]
order = list(range(len(commands)))
for round in range(1 + (runs - 1) // 3):
    for i in order if round % 2 == 0 else order[::-1]:
        run = subprocess.run(["hyperfine", "-N", "--style", "none", "--warmup", "1", "--runs", "3",
                              "--export-json", work + "/p.json", *([ignore] if ignore else []), commands[i]],
                             capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(run.stdout + run.stderr)
        times[i] += json.load(open(work + "/p.json"))["results"][0]["times"]
print(*("%.4f" % statistics.median(t) for t in times))
PY
}

# The peak resident memory of a command, in MB.
peak_mb() {
  /usr/bin/time -v "$@" 2>"$work/time.txt" >/dev/null || true
  awk -F': ' '/Maximum resident set size/ { printf "%.1f\n", $2 / 1024 }' "$work/time.txt"
}

# The cut and the loop targets of the candidates vemto wrote.
offsets() {
  /usr/bin/python3 - "$@" <<'PY'
import struct, sys
files = sorted(sys.argv[1:])
head = open(files[0], "rb").read(0x20)
tag = struct.unpack_from("<I", head, 0x10)[0]
cut = tag - 1 if head[3:4] == b"3" and tag else None
if cut is None:
    cut = len(open(files[0], "rb").read()) - 1
print(cut, *[struct.unpack_from("<I", open(f, "rb").read(0x20), 0x18)[0] for f in files])
PY
}

# Register writes of a file: all of them (sound-shaping: no timer writes) and the kept pitch writes.
count_writes() {
  /usr/bin/python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
pitch = {0, 1, 2, 3, 4, 5, 6, 0xA0, 0xA1, 0xA2, 0xA4, 0xA5, 0xA6, 0xA8, 0xA9, 0xAA, 0xAC, 0xAD, 0xAE}
at, sound, kept = struct.unpack_from("<I", data, 0x14)[0], 0, 0
while at < len(data):
    c = data[at]
    if c in (0, 1):
        sound += not (c == 0 and 0x24 <= data[at + 1] <= 0x27)
        kept += data[at + 1] in pitch
        at += 3
    elif c == 0xFE:
        at += 1
        while data[at] & 0x80: at += 1
        at += 1
    elif c == 0xFD: break
    else: at += 1
print(sound, kept)
PY
}

song="$work/song.s98"
# Whether table $1 is to be measured (TABLES lists them; all when unset).
want() { [ -z "${TABLES:-}" ] || [[ " $TABLES " == *" $1 "* ]]; }
mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1e6 }'; }

if want 1; then
echo "1. vemto beside the floor"
printf '| input | input MB | kept writes | candidates | output MB | vemto s | floor s | ratio | vemto peak MB | bound MB |\n'
printf '|---|---|---|---|---|---|---|---|---|---|\n'
# name : make_song options : vemto options
for case in "10-minute song:--minutes 10:-s 570 -l 3" \
            "60-minute song:--minutes 60:-s 3570 -l 3" \
            "dense 60-minute log:--minutes 60 --dense --body 1200:-s 2500 -l 10" \
            "1 GiB of candidates:--minutes 100:-s 5400 -l 3"; do
  IFS=: read -r name make options <<<"$case"
  rm -f "$song"*
  # shellcheck disable=SC2086
  build/tools/make_song "$song" $make >/dev/null
  read -r _ kept <<<"$(count_writes "$song")"
  # shellcheck disable=SC2086
  build/vemto $options "$song" >/dev/null
  read -r -a found <<<"$(offsets "$song".[0-9]*.s98)"
  mkdir -p "$work/expected" && rm -f "$work/expected"/* && cp "$song".[0-9]*.s98 "$work/expected/"
  output=$(cat "$song".[0-9]*.s98 | wc -c)
  vemto_mb=$(peak_mb build/vemto $options "$song")
  pair=$(paired_seconds "build/vemto $options $song" "build/bench/vemto_floor $song ${found[*]}")
  read -r vemto_s floor_s <<<"$pair"
  rm -f "$song".*
  build/bench/vemto_floor "$song" "${found[@]}" >/dev/null
  for f in "$work/expected"/*; do cmp -s "$f" "$work/$(basename "$f")" || { echo "floor wrote other bytes: $f" >&2; exit 1; }; done
  size=$(stat -c %s "$song")
  awk -v n="$name" -v size="$size" -v k="$kept" -v c="$(( ${#found[@]} - 1 ))" -v out="$output" -v vs="$vemto_s" \
      -v fs="$floor_s" -v vm="$vemto_mb" \
    'BEGIN { printf "| %s | %.1f | %d | %d | %.0f | %.4f | %.4f | %.2f | %.1f | %.1f |\n", n, size / 1e6, k, c, out / 1e6, vs, fs, vs / fs, vm, (size + 12 * k) / 1048576 + 8 }'
done
fi

if want 2; then
echo
echo "2. one write repeated 500 000 times, then a 10 000-write window that ends in another write"
/usr/bin/python3 - "$song" <<'PY'
import struct, sys
head = b"S981" + struct.pack("<IIIIII", 0, 0, 0, 0, 0x20, 0) + b"\0" * 4
same = b"\x00\xa0\x10\xff"
stream = same * 500000 + same * 9999 + b"\x00\xa0\x11\xff" + same * 10 + b"\xfd"
open(sys.argv[1], "wb").write(head + stream)
PY
printf '| input MB | vemto s | direct scan s | direct / vemto |\n|---|---|---|---|\n'
pair=$(paired_seconds "build/vemto -s 5000 -l 100 $song" "build/bench/vemto_direct 5000 100 $song")
read -r vemto_s direct_s <<<"$pair"
awk -v size="$(stat -c %s "$song")" -v vs="$vemto_s" -v ds="$direct_s" \
  'BEGIN { printf "| %.1f | %.4f | %.4f | %.0f |\n", size / 1e6, vs, ds, ds / vs }'
fi

if want 3; then
echo
echo "3. a real-size 4-minute log (-s 140 -l 2, 2 candidates)"
rm -f "$song"*
build/tools/make_song "$song" --minutes 4 --dense --body 60 >/dev/null
read -r sound kept <<<"$(count_writes "$song")"
printf '| input KB | writes | kept writes | vemto -s 140 -l 2 s | vemto -a s | process start (--version) s | peak MB |\n'
printf '|---|---|---|---|---|---|---|\n'
search_s=$(seconds build/vemto -s 140 -l 2 "$song")
auto_s=$(seconds build/vemto -a "$song")
start_s=$(seconds build/vemto --version)
peak=$(peak_mb build/vemto -s 140 -l 2 "$song")
awk -v size="$(stat -c %s "$song")" -v w="$sound" -v k="$kept" -v ss="$search_s" -v as="$auto_s" -v ps="$start_s" -v pk="$peak" \
  'BEGIN { printf "| %.0f | %d | %d | %.4f | %.4f | %.4f | %.1f |\n", size / 1e3, w, k, ss, as, ps, pk }'
fi

if want 4; then
echo
echo "4. the automatic mode beside the ordinary search of the same song${BEFORE:+, and beside $BEFORE -a}"
before=${BEFORE:-}
printf '| input | input MB | writes | vemto -a s | ordinary search s | ratio | -a peak MB | ordinary peak MB | peak ratio | bound MB |%s\n' \
  "${before:+ before -a s | before -a peak MB |}"
printf '|---|---|---|---|---|---|---|---|---|---|%s\n' "${before:+---|---|}"
for case in "4-minute log:--minutes 4 --dense --body 60:-s 140 -l 2" \
            "60-minute log:--minutes 60 --dense:-s 3570 -l 3" \
            "dense 60-minute log:--minutes 60 --dense --body 1200:-s 2500 -l 10" \
            "60 minutes, a 15-minute body four times:--minutes 60 --dense --body 900:-s 2500 -l 10"; do
  IFS=: read -r name make options <<<"$case"
  rm -f "$song"*
  # shellcheck disable=SC2086
  build/tools/make_song "$song" $make >/dev/null
  read -r sound _ <<<"$(count_writes "$song")"
  build/vemto -a "$song" | grep -q 'loop.s98' || { echo "vemto -a found no loop in the $name" >&2; exit 1; }
  auto_mb=$(peak_mb build/vemto -a "$song")
  ordinary_mb=$(peak_mb build/vemto $options "$song")
  if [ -n "$before" ]; then
    before_mb=$(peak_mb "$before" -a "$song")
    read -r auto_s ordinary_s before_s <<<"$(paired_seconds "build/vemto -a $song" "build/vemto $options $song" "$before -a $song")"
  else
    before_mb= before_s=
    read -r auto_s ordinary_s <<<"$(paired_seconds "build/vemto -a $song" "build/vemto $options $song")"
  fi
  awk -v n="$name" -v size="$(stat -c %s "$song")" -v w="$sound" -v as="$auto_s" -v os="$ordinary_s" -v am="$auto_mb" \
      -v om="$ordinary_mb" -v bs="$before_s" -v bm="$before_mb" \
    'BEGIN { printf "| %s | %.1f | %d | %.4f | %.4f | %.2f | %.1f | %.1f | %.2f | %.1f |", n, size / 1e6, w, as, os, as / os, am, om, am / om, (size + 32 * w) / 1048576 + 8
             if (bs != "") printf " %.4f | %.1f |", bs, bm
             printf "\n" }'
done
fi

if want 5; then
echo
echo "5. the automatic mode on the same music as S98, VGM and VGZ"
printf '| input | writes | S98 MB | VGM MB | VGZ MB | S98 s | VGM s | VGM / S98 | VGZ s | VGZ / S98 | VGM peak MB | VGM bound MB | VGZ peak MB | VGZ bound MB |\n'
printf '|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n'
for case in "4-minute log:--minutes 4 --dense --body 60" "60-minute log:--minutes 60 --dense"; do
  IFS=: read -r name make <<<"$case"
  rm -f "$work"/song*
  # shellcheck disable=SC2086
  build/tools/make_song "$work/song.s98" $make >/dev/null
  # shellcheck disable=SC2086
  build/tools/make_song "$work/song.vgm" $make --vgm >/dev/null
  # shellcheck disable=SC2086
  build/tools/make_song "$work/song.vgz" $make --vgz >/dev/null
  read -r sound _ <<<"$(count_writes "$work/song.s98")"
  for kind in s98 vgm vgz; do
    build/vemto -a "$work/song.$kind" | grep -q 'loop\.' || { echo "vemto -a found no loop in the $name as $kind" >&2; exit 1; }
  done
  read -r s98_s vgm_s <<<"$(paired_seconds "build/vemto -a $work/song.s98" "build/vemto -a $work/song.vgm")"
  read -r s98z_s vgz_s <<<"$(paired_seconds "build/vemto -a $work/song.s98" "build/vemto -a $work/song.vgz")"
  vgm_mb=$(peak_mb build/vemto -a "$work/song.vgm")
  vgz_mb=$(peak_mb build/vemto -a "$work/song.vgz")
  awk -v n="$name" -v w="$sound" -v s="$(stat -c %s "$work/song.s98")" -v v="$(stat -c %s "$work/song.vgm")" \
      -v z="$(stat -c %s "$work/song.vgz")" -v ss="$s98_s" -v vs="$vgm_s" -v sz="$s98z_s" -v zs="$vgz_s" \
      -v vm="$vgm_mb" -v zm="$vgz_mb" \
    'BEGIN { printf "| %s | %d | %.1f | %.1f | %.1f | %.4f | %.4f | %.2f | %.4f | %.2f | %.1f | %.1f | %.1f | %.1f |\n",
             n, w, s / 1e6, v / 1e6, z / 1e6, ss, vs, vs / ss, zs, zs / sz, vm, (v + 32 * w) / 1048576 + 8,
             zm, (z + v + 32 * w) / 1048576 + 8 }'
done
fi

if want 6; then
echo
echo "6. the automatic mode with the loop picture (--picture) beside it without"
printf '| input | input MB | writes | vemto -a s | vemto -a --picture s | ratio | -a peak MB | --picture peak MB | SVG KB |\n'
printf '|---|---|---|---|---|---|---|---|---|\n'
for case in "dense 60-minute log:--minutes 60 --dense --body 1200"; do
  IFS=: read -r name make <<<"$case"
  rm -f "$song"*
  # shellcheck disable=SC2086
  build/tools/make_song "$song" $make >/dev/null
  read -r sound _ <<<"$(count_writes "$song")"
  build/vemto -a --picture "$song" >/dev/null
  [ -s "$song.loop.svg" ] || { echo "vemto -a --picture wrote no $song.loop.svg for the $name" >&2; exit 1; }
  svg=$(stat -c %s "$song.loop.svg")
  auto_mb=$(peak_mb build/vemto -a "$song")
  picture_mb=$(peak_mb build/vemto -a --picture "$song")
  read -r auto_s picture_s <<<"$(paired_seconds "build/vemto -a $song" "build/vemto -a --picture $song")"
  awk -v n="$name" -v size="$(stat -c %s "$song")" -v w="$sound" -v as="$auto_s" -v ps="$picture_s" -v am="$auto_mb" \
      -v pm="$picture_mb" -v svg="$svg" \
    'BEGIN { printf "| %s | %.1f | %d | %.4f | %.4f | %.2f | %.1f | %.1f | %.0f |\n", n, size / 1e6, w, as, ps, ps / as, am, pm, svg / 1e3 }'
done
fi

if want 7; then
echo
echo "7. --check on a folder of 400 looping files beside the automatic mode on the same folder"
folder="$work/looping"
mkdir -p "$folder"
# A third each: S98 at 10 ms ticks, S98 at 1 ms ticks, VGM; every other one
# dense; intros of 5 to 15 s and bodies of 55 to 164 s, each written once with
# the loop header fields at the body, as a ripper's file has them.
for i in $(seq 0 399); do
  case $((i % 3)) in
    0) kind="--tick-ms 10" ext=s98 ;;
    1) kind="--tick-ms 1" ext=s98 ;;
    *) kind=--vgm ext=vgm ;;
  esac
  dense=
  if [ $((i % 2)) -eq 1 ]; then dense=--dense; fi
  # shellcheck disable=SC2086
  build/tools/make_song "$folder/song$i.$ext" --looping --seed $((i + 1)) --intro $((5 + i % 11)) \
    --body $((55 + i * 53 % 110)) $kind $dense >/dev/null
done
size=$(cat "$folder"/* | wc -c)
# The answers of either mode, by outcome: "COUNT OUTCOME, ...".
outcomes() {
  /usr/bin/python3 -c 'import collections, json, sys
tally = collections.Counter(json.loads(line)["outcome"] for line in sys.stdin if line.strip())
print(", ".join("%d %s" % (n, what) for what, n in sorted(tally.items())))'
}
# Either mode answers 1 when a file's loop is wrong or none is found: told
# in the outcomes, not a reason to stop.
check_outcomes=$({ build/vemto --check --json "$folder" || true; } | outcomes)
auto_outcomes=$({ build/vemto -a --json "$folder" || true; } | outcomes)
check_mb=$(peak_mb build/vemto --check "$folder")
auto_mb=$(peak_mb build/vemto -a "$folder")
# The same for the largest file alone: what one file needs, beside what a
# folder's run holds at its peak.
largest=$(find "$folder" -name 'song*' ! -name '*.loop.*' -printf '%s %p\n' | sort -n | tail -1 | cut -d' ' -f2)
check_one_mb=$(peak_mb build/vemto --check "$largest")
auto_one_mb=$(peak_mb build/vemto -a "$largest")
read -r check_s auto_s <<<"$(paired_seconds -i "build/vemto --check $folder" "build/vemto -a $folder")"
printf '| files | MB | --check s | -a s | --check / -a | --check peak MB | -a peak MB | largest file KB | its --check peak MB | its -a peak MB | --check outcomes | -a outcomes |\n'
printf '|---|---|---|---|---|---|---|---|---|---|---|---|\n'
awk -v size="$size" -v cs="$check_s" -v as="$auto_s" -v cm="$check_mb" -v am="$auto_mb" \
    -v one="$(stat -c %s "$largest")" -v c1="$check_one_mb" -v a1="$auto_one_mb" -v co="$check_outcomes" -v ao="$auto_outcomes" \
  'BEGIN { printf "| 400 | %.1f | %.4f | %.4f | %.2f | %.1f | %.1f | %.0f | %.1f | %.1f | %s | %s |\n",
           size / 1e6, cs, as, cs / as, cm, am, one / 1e3, c1, a1, co, ao }'
fi

if want 8; then
echo
echo "8. --split on a log of many songs beside the automatic mode on the same log"
# Songs of 3 minutes (an intro, then 2.2 passes of a body), each from its own
# seeds, parted by 3 s of waits: 10 make a 30-minute log, 40 a 2-hour one.
# The split's time per minute of log tells whether it stays linear; its peak
# beside the log's share of one song whether it holds a song or the whole log.
printf '| log | format | minutes | MB | songs (looped) | --split s | -a s | --split / -a | --split s per minute | -a s per minute | --split peak MB | -a peak MB | log per song KB | largest song file KB |\n'
printf '|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n'
# The songs the split wrote, and how many of them loop: "COUNT (LOOPED)".
split_songs() {
  /usr/bin/python3 -c 'import json, sys
songs = json.loads(sys.stdin.read())["songs"]
print("%d (%d)" % (sum(s["written"] for s in songs), sum("loop" in s for s in songs)))'
}
for case in "30-minute:10" "2-hour:40"; do
  IFS=: read -r name songs <<<"$case"
  for kind in s98 vgm; do
    log="$work/songs.$kind"
    rm -f "$work"/songs.*
    format=
    if [ "$kind" = vgm ]; then format=--vgm; fi
    # shellcheck disable=SC2086
    build/tools/make_song "$log" --songs "$songs" --minutes 3 --intro 7 --gap 3 $format >/dev/null
    minutes=$(awk -v n="$songs" 'BEGIN { printf "%.2f", (n * 180 + (n - 1) * 3) / 60 }')
    # Either mode answers 1 when it finds no loop or no song: told in the
    # songs column, not a reason to stop.
    split_found=$({ build/vemto --split --json "$log" || true; } | split_songs)
    largest=$(find "$work" -name "songs.$kind.[0-9]*.$kind" -printf '%s\n' | sort -n | tail -1)
    split_mb=$(peak_mb build/vemto --split "$log")
    auto_mb=$(peak_mb build/vemto -a "$log")
    read -r split_s auto_s <<<"$(paired_seconds -i "build/vemto --split $log" "build/vemto -a $log")"
    awk -v n="$name" -v k="$kind" -v m="$minutes" -v size="$(stat -c %s "$log")" -v f="$split_found" -v ss="$split_s" \
        -v as="$auto_s" -v sm="$split_mb" -v am="$auto_mb" -v songs="$songs" -v big="${largest:-0}" \
      'BEGIN { printf "| %s | %s | %.1f | %.1f | %s | %.4f | %.4f | %.2f | %.4f | %.4f | %.1f | %.1f | %.0f | %.0f |\n",
               n, k, m, size / 1e6, f, ss, as, ss / as, ss / m, as / m, sm, am, size / songs / 1e3, big / 1e3 }'
  done
done
fi
