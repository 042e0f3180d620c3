# Sourced by run.sh and test.sh: a virtual desktop when there is no display. Starts Xvfb
# (1920x1080), a window manager and a D-Bus session bus, and stops them on exit.
start_headless_desktop() {
  local number=${LORVANE_DISPLAY_NUMBER:-$((90 + RANDOM % 100))}
  while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
  Xvfb ":$number" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  headless_pids=($!)
  export DISPLAY=":$number"
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
  eval "$(dbus-launch --sh-syntax)"
  headless_pids+=("$DBUS_SESSION_BUS_PID")
  openbox >/dev/null 2>&1 &
  headless_pids+=($!)
  for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.05; done
  if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -w "${XDG_RUNTIME_DIR:-/nonexistent}" ]; then
    XDG_RUNTIME_DIR="$(mktemp -d /tmp/lorvane-runtime.XXXXXX)"
    export XDG_RUNTIME_DIR
  fi
  trap stop_headless_desktop EXIT
}

stop_headless_desktop() {
  kill "${headless_pids[@]}" 2>/dev/null || true
}
