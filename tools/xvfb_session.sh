# Sourced by scripts that run vemto_gui on a private X server.
#   start_xvfb          starts Xvfb on a free display and exports DISPLAY; returns 1 if it cannot
#   start_gui GUI DIR   starts the window in DIR, with settings of its own (the
#                       form as it starts), and waits until it is mapped
#   stop_session        ends both (also run on exit)

XVFB_PID=
GUI_PID=
GUI_CONFIG=
X11_TOOLS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/x11_tools.py"
VEMTO_TITLE="vemto_GUI v0.05"

start_xvfb() {
  command -v Xvfb >/dev/null || return 1
  local fdfile
  fdfile=$(mktemp)
  Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$fdfile" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 50); do
    [ -s "$fdfile" ] && break
    sleep 0.1
  done
  if [ ! -s "$fdfile" ]; then rm -f "$fdfile"; return 1; fi
  export DISPLAY=":$(head -n1 "$fdfile")"
  rm -f "$fdfile"
  unset QT_QPA_PLATFORM
}

start_gui() {
  local gui=$1 dir=$2
  GUI_CONFIG=$(mktemp -d)
  (cd "$dir" && XDG_CONFIG_HOME="$GUI_CONFIG" exec "$gui") >/dev/null 2>&1 &
  GUI_PID=$!
  timeout 15 /usr/bin/python3 "$X11_TOOLS" screenshot /dev/null "$VEMTO_TITLE" >/dev/null
}

stop_session() {
  local pid
  for pid in $GUI_PID $XVFB_PID; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  GUI_PID= XVFB_PID=
  [ -n "$GUI_CONFIG" ] && rm -rf "$GUI_CONFIG"
  GUI_CONFIG=
}
trap stop_session EXIT
