#!/usr/bin/env bash
# The track screen's one-second tick with 150 activities, one running (Chromium, production
# export, real service on loopback): main-thread time per tick (scripting + layout + paint) and
# the components re-rendered per tick, in each view; and the compressed first-load size of the
# track route's scripts. Budgets: 4 ms per second with the animations off, 40 ms with them on,
# 170 KiB brotli first load; only the running item's subtree renders.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
[[ -x "$build/server/velmora-server" ]] || {
  echo "50-track-tick: $build/server/velmora-server is missing; run make build first" >&2
  exit 1
}
BUILD_DIR="$build" node "$root/scripts/bench/track-tick.mjs"
