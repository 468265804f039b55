#!/usr/bin/env bash
# Live tracking between two pages of one account (Chromium, real service on loopback): the
# time from a start or stop sent by the first page to the running dot changing in the second,
# median and p99 over 50 changes. Target: p99 under 100 ms.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
[[ -x "$build/server/velmora-server" ]] || {
  echo "40-live-propagation: $build/server/velmora-server is missing; run make build first" >&2
  exit 1
}
cd "$root/web"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
BUILD_DIR="$build" BENCH_OUT="$out" npx vitest run --config vitest.bench.config.ts \
  e2e/bench/live-propagation.bench.ts >"$out.log" 2>&1 || { cat "$out.log" >&2; rm -f "$out.log"; exit 1; }
grep -h "live propagation" "$out.log" || true
rm -f "$out.log"
node -e '
const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
console.log(`live propagation p99 / 100 ms target: ${(r.p99_ms / 100).toFixed(2)}x`);
' "$out"
