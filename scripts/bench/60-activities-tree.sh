#!/usr/bin/env bash
# The activities settings screen with 500 activities ten levels deep (Chromium, production
# export, real service on loopback): first render of the tree after its data arrives, tasks and
# re-rendered rows during a drag, and the activity form's opening time. Targets: under 300 ms,
# no task over 50 ms with only the moving rows re-rendered, under 100 ms.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
binary="${VELMORA_SERVER_BINARY:-$build/server/velmora-server}"
[[ -x "$binary" ]] || {
  echo "60-activities-tree: $binary is missing; run make build first" >&2
  exit 1
}
VELMORA_SERVER_BINARY="$binary" node "$root/scripts/bench/activities-tree.mjs"
