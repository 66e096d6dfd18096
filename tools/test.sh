#!/usr/bin/env bash
# Builds everything and runs every test: once in a plain build, once more with
# AddressSanitizer and UndefinedBehaviorSanitizer; then the Windows programs
# under Wine and short fuzz runs. A failing step names itself on stderr.
source "$(dirname "$0")/common.sh"
cd "$(dirname "$0")/.."
tools/setup.sh

configure() {
  local dir=$1; shift
  echo "== $dir"
  quietly cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMTO_WERROR=ON -DVEMTO_BUILD_GUI=ON "$@"
  cmake --build "$dir"
}

configure build -DVEMTO_SANITIZE=OFF -DVEMTO_BUILD_BENCH=ON
ctest --test-dir build --output-on-failure -j"$(nproc)"

configure build-asan -DVEMTO_SANITIZE=ON -DVEMTO_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)"

# The Debian package: built and checked (lintian, contents, manual pages, AppStream).
tools/package.sh

# The Windows programs: cross-built, tested under Wine, checked.
tools/test_windows.sh

# Replays every kept fuzz input, then fuzzes each target briefly.
tools/fuzz.sh 20

# VEMTO_COVERAGE=1 tools/test.sh also prints the line coverage of the engine and window logic.
if [ "${VEMTO_COVERAGE:-0}" = 1 ]; then tools/coverage.sh; fi
