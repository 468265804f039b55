#!/usr/bin/env bash
# What `make run` starts once everything is built: the local Velmora service, then the desktop
# app against it. Closing the app (or Ctrl+C) stops the service too.
#
# Without a display the app runs inside Xvfb: once its first page has rendered, a screenshot of
# the main window is written (the path is printed) and the app keeps running until Ctrl+C.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
server="$build/server/velmora-server"
app="$build/host/velmora"
data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/velmora-server"
server_log="$build/velmora-server.log"

say() { echo "run: $*"; }
[[ -x "$app" ]] || { say "$app is missing; build first (make build)" >&2; exit 1; }

server_pid=""
app_pid=""
xvfb_pid=""
dbus_pid=""
work=""

stop() {
  local pid="$1" name="$2"
  [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    say "$name did not stop within 5 s; killing it"
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
}

cleanup() {
  trap - EXIT INT TERM
  stop "$app_pid" velmora
  stop "$server_pid" velmora-server
  stop "$dbus_pid" dbus-daemon
  stop "$xvfb_pid" Xvfb
  [[ -n "$work" ]] && rm -rf "$work"
  return 0
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The service. One that ends at once (placeholder build, port 8787 taken, unreadable data
# folder) is reported, and the app still starts so that its window can be seen.
if [[ -x "$server" ]]; then
  mkdir -p "$data_dir"
  # The stand-in Google and Apple pages, so that every sign-in works with no outside account.
  server_args=(--data-dir "$data_dir" --dev-identity)
  # The exported web client too, so that a link from a mail in the outbox (verification,
  # password reset) opens its page in a browser at the service's own address.
  web_out="$root/web/out"
  if [[ -f "$web_out/index.html" ]]; then
    server_args+=(--web-root "$web_out")
  else
    say "WARNING: $web_out has no index.html; links from mails in the outbox will not open"
  fi
  "$server" "${server_args[@]}" >"$server_log" 2>&1 &
  server_pid=$!
  for _ in $(seq 50); do
    grep -q "listening on" "$server_log" 2>/dev/null && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! kill -0 "$server_pid" 2>/dev/null; then
    status=0
    wait "$server_pid" || status=$?
    server_pid=""
    say "WARNING: velmora-server exited at once with status $status; the app starts without it"
    sed 's/^/  | /' "$server_log" | tail -n 20
  else
    say "$(grep -m1 "listening on" "$server_log" || echo "velmora-server started")" \
      "(data in $data_dir, log in $server_log)"
    say "mail is written to $data_dir/outbox/; its links open in a browser"
  fi
else
  say "WARNING: $server is missing; the app starts without the local service"
fi

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  "$app" &
  app_pid=$!
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
  exit "$status"
fi

# No display: a private Xvfb (first free display number) and, when there is none, a D-Bus
# session for the tray library.
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { say "$tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
say "no display (DISPLAY is empty): running the app inside Xvfb"
work="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s "$work/display" ]] && break
  sleep 0.1
done
[[ -s "$work/display" ]] || { say "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]] && command -v dbus-daemon >/dev/null; then
  read -r address pid < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | paste -s -d' ')
  export DBUS_SESSION_BUS_ADDRESS="$address"
  dbus_pid="$pid"
fi

"$app" --report-first-load >"$work/app.out" &
app_pid=$!
for _ in $(seq 600); do
  grep -q "first page loaded" "$work/app.out" 2>/dev/null && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q "first page loaded" "$work/app.out"; then
  kill -0 "$app_pid" 2>/dev/null && say "the first page did not load within 60 s" >&2
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
  say "velmora ended with status $status before its first page rendered" >&2
  exit 1
fi

# Give the page a moment to paint after its load has finished.
sleep 1
mkdir -p "$root/screenshots"
shot="$root/screenshots/velmora-$(date +%Y%m%d-%H%M%S).png"
window=""
for candidate in $(xdotool search --onlyvisible --classname '^velmora$' 2>/dev/null); do
  if [[ "$(xdotool getwindowname "$candidate")" == "Velmora" ]]; then
    window="$candidate"
    break
  fi
done
if [[ -n "$window" ]] && import -window "$window" "$shot" 2>"$work/import.log"; then
  say "screenshot of the main window: $shot"
else
  say "WARNING: could not take a screenshot of the main window" >&2
  cat "$work/import.log" >&2 2>/dev/null || true
fi
say "the app is running on Xvfb display $DISPLAY; press Ctrl+C to stop"
status=0
wait "$app_pid" || status=$?
app_pid=""
exit "$status"
