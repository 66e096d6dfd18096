# Sourced by every set-up, build and test script. A command that fails names
# itself on stderr (script, line, command, status) before the script exits, and
# `quietly CMD...` keeps a command's output out of sight unless it fails, when
# the command and the last lines of its output go to stderr.
set -euo pipefail

trap 'vemto_step_failed $? "$BASH_COMMAND" "${BASH_SOURCE[0]:-$0}" "$LINENO"' ERR
vemto_step_failed() {
  local where="$(basename "$3"):$4"
  # A function's failing `return` has already said what failed.
  case "$2" in
    return*) echo "$where: the step above failed (status $1)" >&2 ;;
    *) echo "$where: failed (status $1): $2" >&2 ;;
  esac
}

quietly() {
  local log status=0
  log=$(mktemp)
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    {
      echo "failed (status $status): $*"
      echo "--- its last output lines:"
      tail -n 40 "$log"
      echo "---"
    } >&2
  fi
  rm -f "$log"
  return "$status"
}
