#!/usr/bin/env bash
# Line coverage of the engine and the window logic by the test suite (gcov).
#   tools/coverage.sh        prints a line per source file and the total
source "$(dirname "$0")/common.sh"
cd "$(dirname "$0")/.."
quietly cmake -S . -B build-cov -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEMTO_BUILD_GUI=OFF \
  -DCMAKE_CXX_FLAGS=--coverage -DCMAKE_EXE_LINKER_FLAGS=--coverage
quietly cmake --build build-cov
find build-cov -name '*.gcda' -delete
quietly ctest --test-dir build-cov --output-on-failure -j"$(nproc)"
total=0 covered=0
for dir in engine window; do
  objects=build-cov/CMakeFiles/vemto_$dir.dir/$dir
  for source in "$dir"/*.cpp; do
    [ -e "$objects/$(basename "$source").gcda" ] || { printf '%-36s not run\n' "$source"; continue; }
    line=$(gcov -n "$objects/$(basename "$source").gcda" 2>/dev/null |
      awk -v f="$PWD/$source" '$0 == "File '"'"'"f"'"'"'" { found = 1; next } found && /Lines executed/ { print; exit }')
    percent=$(sed -E 's/Lines executed:([0-9.]+)% of ([0-9]+)/\1/' <<<"$line")
    lines=$(sed -E 's/Lines executed:([0-9.]+)% of ([0-9]+)/\2/' <<<"$line")
    printf '%-36s %6s%% of %s lines\n' "$source" "$percent" "$lines"
    total=$((total + lines))
    covered=$(awk -v c="$covered" -v p="$percent" -v n="$lines" 'BEGIN { printf "%d", c + p * n / 100 + 0.5 }')
  done
done
awk -v c="$covered" -v t="$total" 'BEGIN { printf "total: %.1f%% of %d lines\n", 100 * c / t, t }'
