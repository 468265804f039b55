#!/usr/bin/env bash
# The real desktop app (WebKitGTK) on "/track" with a timer running, driven through
# WebKitWebDriver: the share of one core the host and its web processes use over 60 s visible
# with the animations on, with the battery saver, hidden from the tray and minimised, and their
# memory beside a bare WebKitGTK window. Each figure is printed as a ratio to its budget (5 %,
# 1 %, 0.5 %, 0.5 %; bare window + 60 MB). BENCH_APP_SECONDS shortens the 60 s for a quick look.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
app="$build/host/velmora"
server="$build/server/velmora-server"
for binary in "$app" "$server"; do
  [[ -x "$binary" ]] || { echo "90-app-track: $binary is missing; run make build first" >&2; exit 1; }
done
for tool in Xvfb WebKitWebDriver dbus-run-session xdotool trayer openbox; do
  command -v "$tool" >/dev/null || { echo "90-app-track: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The same bare window as the start-up benchmark's reference, so the two floors agree.
sed -n '/^cat >"\$work\/bare.c" <<.C.$/,/^C$/p' "$root/scripts/bench/20-host-start.sh" | sed '1d;$d' >"$work/bare.c"
cc -O2 "$work/bare.c" -o "$work/bare" $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0)

export VELMORA_SERVER="$server"
dbus-run-session -- python3 "$root/scripts/bench/app-track.py" "$app" "$work/bare" \
  2> >(grep -v '^dbus-daemon' >&2)
