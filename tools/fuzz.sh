#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan), replays every kept
# input, then fuzzes each target for a fixed time.
#   tools/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]     (default 20 s, all targets)
source "$(dirname "$0")/common.sh"
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(search_job decoding options loop_files)

CXX=clang++ quietly cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMTO_BUILD_FUZZ=ON \
  -DVEMTO_SANITIZE=ON -DVEMTO_BUILD_GUI=OFF -DVEMTO_BUILD_TESTS=OFF -DVEMTO_WERROR=ON
cmake --build build-fuzz
build-fuzz/fuzz/make_seeds build-fuzz/seeds

for target in "${targets[@]}"; do
  binary=build-fuzz/fuzz/fuzz_$target
  corpus=build-fuzz/corpus/$target
  artifacts=build-fuzz/artifacts/$target/
  # fuzz/regressions/TARGET holds the inputs that once failed, named after what they showed.
  mkdir -p "$corpus" "$artifacts" fuzz/regressions/"$target"
  # Every input that ever failed, and the seeds, must pass as they are.
  kept=(fuzz/regressions/"$target"/* build-fuzz/seeds/"$target"/*)
  existing=()
  for f in "${kept[@]}"; do [ -f "$f" ] && existing+=("$f"); done
  "$binary" -runs=1 "${existing[@]}" >"$artifacts/replay.log" 2>&1 ||
    { cat "$artifacts/replay.log"; echo "fuzz_$target fails on a kept input" >&2; exit 1; }
  echo "fuzz_$target: ${#existing[@]} kept inputs pass; fuzzing ${seconds} s"
  status=0
  "$binary" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts" "$corpus" build-fuzz/seeds/"$target" fuzz/regressions/"$target" \
    >"$artifacts/fuzz.log" 2>&1 || status=$?
  grep -E '^(Done|stat::number_of_executed_units)|ERROR|SUMMARY' "$artifacts/fuzz.log" || true
  if [ "$status" -ne 0 ] || ls "$artifacts" | grep -qv '\.log$'; then
    tail -n 40 "$artifacts/fuzz.log"
    echo "fuzz_$target failed; inputs that broke it are in $artifacts" >&2
    exit 1
  fi
done
