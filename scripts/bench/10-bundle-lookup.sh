#!/usr/bin/env bash
# Site bundle: median time per request of the lookup alone, of a full serve and of a bare
# Brotli decode of the same bytes, over every entry of the compiled-in bundle.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bench="${BUILD_DIR:-$root/build}/host/velmora_bundle_bench"
if [[ ! -x "$bench" ]]; then
  echo "10-bundle-lookup: $bench is missing; build with VELMORA_BUILD_BENCH=ON (make build)" >&2
  exit 1
fi
exec "$bench" "$@"
