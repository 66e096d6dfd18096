#!/usr/bin/env bash
# The vemto command chooses its language at start from the environment, as a
# user's shell sets it, whether or not that locale is installed here.
#   tests/start_language_test.sh VEMTO
set -euo pipefail
vemto=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
english="missing.s98
-> Cannot open the file: missing.s98"
japanese="missing.s98
-> ファイルが開けませんでした:missing.s98"
failed=0
check() {  # check EXPECTED VAR=VALUE...
  local expected=$1; shift
  local actual
  actual=$(env -i PATH="$PATH" "$@" "$vemto" -s 1 missing.s98 || true)
  if [ "$actual" != "$expected" ]; then
    echo "with $*: got"; echo "$actual"; failed=1
  fi
}
check "$japanese"
check "$japanese" LANG=C
check "$japanese" LANG=C.UTF-8
check "$japanese" LANG=POSIX
check "$japanese" LANG=ja_JP.UTF-8
check "$english" LANG=en_US.UTF-8
check "$english" LANG=de_DE.UTF-8 LC_MESSAGES=fr_FR.UTF-8
check "$japanese" LANG=en_US.UTF-8 LC_ALL=ja_JP.UTF-8
check "$english" LANG=ja_JP.UTF-8 LANGUAGE=en
check "$japanese" LANGUAGE=en_US:en LC_ALL=C
check "$japanese" LANGUAGE=en LANG=C.UTF-8
check "$japanese" LANG=fr_FR.UTF-8 LANGUAGE=fr:ja
check "$english" LANG=C VEMTO_LANG=en
check "$japanese" LANG=en_US.UTF-8 VEMTO_LANG=ja
[ "$failed" = 0 ] && echo "start language: every environment chose as expected"
exit "$failed"
