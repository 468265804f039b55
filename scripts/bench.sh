#!/usr/bin/env bash
# Runs every benchmark in scripts/bench/ in name order; each prints its own figures as
# ratios against a named reference.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export BUILD_DIR="${BUILD_DIR:-$root/build}"
status=0
for bench in "$root"/scripts/bench/*.sh; do
  [[ -e "$bench" ]] || continue
  echo "== $(basename "$bench" .sh)"
  "$bench" || status=1
done
exit $status
