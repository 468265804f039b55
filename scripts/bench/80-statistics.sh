#!/usr/bin/env bash
# The statistics screen on the benchmark account (200 activities, a year of entries; Chromium,
# production export, real service on loopback): a year by activity drawn after its answer, a
# switch back to a cached period, and the route's compressed scripts with the chart library kept
# out of the track screen's first load. Targets: drawn within 100 ms, cached switch under 50 ms.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
binary="${VELMORA_SERVER_BINARY:-$build/server/velmora-server}"
[[ -x "$binary" ]] || {
  echo "80-statistics: $binary is missing; run make build first" >&2
  exit 1
}
[[ -f "$root/web/out/index.html" ]] || {
  echo "80-statistics: web/out is missing; run make build first" >&2
  exit 1
}
VELMORA_SERVER_BINARY="$binary" node "$root/scripts/bench/80-statistics.mjs"
