#!/usr/bin/env bash
# The day timeline and the history lists (Chromium, production export, real service on
# loopback): first render of a day of 300 entries, the one-second tick with a running entry,
# main-thread tasks while an edge is dragged, and a month of 300 entries. Targets: under
# 150 ms, under 4 ms a second with only the running block and the header re-rendering, under
# 8 ms at p95, within 300 ms of the last answer.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
binary="${VELMORA_SERVER_BINARY:-$build/server/velmora-server}"
[[ -x "$binary" ]] || {
  echo "70-day-timeline: $binary is missing; run make build first" >&2
  exit 1
}
VELMORA_SERVER_BINARY="$binary" node "$root/scripts/bench/70-day-timeline.mjs"
