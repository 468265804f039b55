#!/usr/bin/env bash
# Tracking on the local service: statistics of a year and 60 weeks of history for one account
# with three years of entries (about 30,000), the delay from a start call to its live message on
# another socket, and 1,000 idle live sockets (resident memory and broadcast time).
# Targets: statistics and history p50 under 20 ms, live message p99 under 10 ms, under 100 MB.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
server="$build/server/velmora-server"
bench="$build/server/velmora-server-bench"
for program in "$server" "$bench"; do
  [[ -x "$program" ]] || { echo "31-server-live: $program is missing; run make build first" >&2; exit 1; }
done

work="$(mktemp -d)"
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

email="bench@example.com"
password="benchmark-password"
"$server" --data-dir "$work/data" --seed-benchmark "$email" --seed-password "$password" \
  --seed-days 1095 --seed-entries-per-day 27 >/dev/null

# The bench opens a thousand sockets of one account; so does the service, past its cap of live
# sockets per account, which is for people, not for this measure of broadcasting.
ulimit -n 4096 2>/dev/null || true
"$server" --data-dir "$work/data" --port 0 --threads 2 --max-live-sockets-per-account 1024 \
  >"$work/server.log" 2>&1 &
pid=$!
for _ in $(seq 100); do
  grep -q "listening on" "$work/server.log" 2>/dev/null && break
  sleep 0.1
done
port="$(sed -n 's/^velmora-server listening on http:\/\/127.0.0.1://p' "$work/server.log")"
[[ -n "$port" ]] || { echo "31-server-live: the service did not start:" >&2; cat "$work/server.log" >&2; exit 1; }

"$bench" "$port" "$pid" "$email" "$password"
