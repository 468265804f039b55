#!/usr/bin/env bash
# Load on the local service: 64 connections from wrk on loopback against the activity list and
# the week plan of one account with 10 areas, 200 activities and a year of entries.
# Targets: at least 5,000 requests/s and a p99 latency under 10 ms; resident memory is reported.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
server="$build/server/velmora-server"
duration="${BENCH_DURATION:-10s}"
[[ -x "$server" ]] || { echo "30-server: $server is missing; run make build first" >&2; exit 1; }
command -v wrk >/dev/null || { echo "30-server: wrk is missing (scripts/install-deps.sh)" >&2; exit 1; }

work="$(mktemp -d)"
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

email="bench@example.com"
password="benchmark-password"
"$server" --data-dir "$work/data" --seed-benchmark "$email" --seed-password "$password" >/dev/null

"$server" --data-dir "$work/data" --port 0 --threads 2 >"$work/server.log" 2>&1 &
pid=$!
for _ in $(seq 100); do
  grep -q "listening on" "$work/server.log" 2>/dev/null && break
  sleep 0.1
done
base="$(sed -n 's/^velmora-server listening on //p' "$work/server.log")"
[[ -n "$base" ]] || { echo "30-server: the service did not start:" >&2; cat "$work/server.log" >&2; exit 1; }

login="$(curl -sf -X POST "$base/api/auth/login/" -H 'Content-Type: application/json' \
  -d "{\"email\":\"$email\",\"password\":\"$password\"}")"
token="$(printf '%s' "$login" | sed -n 's/.*"access":"\([^"]*\)".*/\1/p')"
[[ -n "$token" ]] || { echo "30-server: sign-in failed: $login" >&2; exit 1; }
count="$(curl -sf "$base/api/activities/" -H "Authorization: Bearer $token" | grep -o '"todayTrackedTime"' | wc -l)"

# Converts wrk's latency text (e.g. 812.00us, 3.21ms, 1.02s) to milliseconds.
to_ms() {
  awk -v v="$1" 'BEGIN {
    n = v + 0; u = v; sub(/^[0-9.]+/, "", u)
    if (u == "us") n /= 1000; else if (u == "s") n *= 1000; else if (u == "m") n *= 60000
    printf "%.3f", n }'
}

status=0
run() {
  local name="$1" path="$2"
  local rss_peak=0 cpu_before cpu_after
  cpu_before="$(awk '{print $14 + $15}' "/proc/$pid/stat")"
  wrk -t2 -c64 -d"$duration" --latency -H "Authorization: Bearer $token" "$base$path" \
    >"$work/wrk.txt" 2>&1 &
  local wrk_pid=$!
  while kill -0 "$wrk_pid" 2>/dev/null; do
    local rss
    rss="$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)"
    ((rss > rss_peak)) && rss_peak=$rss
    sleep 0.5
  done
  wait "$wrk_pid" || { cat "$work/wrk.txt" >&2; status=1; return; }
  cpu_after="$(awk '{print $14 + $15}' "/proc/$pid/stat")"
  local rps p99 non2xx total
  rps="$(awk '/^Requests\/sec:/ {print $2}' "$work/wrk.txt")"
  p99="$(to_ms "$(awk '$1 == "99%" {print $2}' "$work/wrk.txt")")"
  non2xx="$(awk '/Non-2xx/ {print $NF}' "$work/wrk.txt")"
  total="$(awk '/requests in/ {print $1}' "$work/wrk.txt")"
  awk -v name="$name" -v rps="$rps" -v p99="$p99" -v rss="$rss_peak" -v bad="${non2xx:-0}" \
    -v ticks="$((cpu_after - cpu_before))" -v hz="$(getconf CLK_TCK)" -v total="$total" 'BEGIN {
    printf "%-22s %9.0f req/s  (%.2fx the 5,000 req/s target)\n", name, rps, rps / 5000
    printf "%-22s %9.2f ms p99 (%.2fx the 10 ms limit; below 1 is within)\n", "", p99, p99 / 10
    printf "%-22s %9.1f MiB resident at peak under load\n", "", rss / 1024
    # CPU time of the service itself per answer: steadier than the rates on a shared machine.
    printf "%-22s %9.0f us of service CPU per request\n", "", ticks / hz * 1e6 / total
    if (bad > 0) printf "%-22s %9d answers were not 2xx\n", "", bad }'
  # Missed targets are reported, not treated as a failed run; wrong answers are.
  ((${non2xx:-0} == 0)) || status=1
}

echo "account: $count activities, 10 areas, a year of entries; wrk -t2 -c64 -d$duration"
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) before the run"
run "activities/" "/api/activities/"
run "activities/by-week/" "/api/activities/by-week/?date=$(date +%F)&week_start_day=1"
exit $status
