#!/usr/bin/env bash
# Sign-ins beside tracking on the local service: the p99 of a tracking read (time-tracking/
# current/, wrk -t1 -c4) while 8 clients sign in over and over with real (interactive) password
# hashes, against the same read on an idle service. Password hashing runs on its own worker pool,
# so the read should barely notice. Target: the loaded p99 under 3x the idle one.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
server="$build/server/velmora-server"
duration="${BENCH_DURATION:-10s}"
signers=8
[[ -x "$server" ]] || { echo "32-server-sign-ins: $server is missing; run make build first" >&2; exit 1; }
command -v wrk >/dev/null || { echo "32-server-sign-ins: wrk is missing (scripts/install-deps.sh)" >&2; exit 1; }

work="$(mktemp -d)"
pid=""
signer_pids=()
cleanup() {
  for p in "${signer_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$server" --data-dir "$work/data" --port 0 --threads 2 --no-sample-data >"$work/server.log" 2>&1 &
pid=$!
for _ in $(seq 100); do
  grep -q "listening on" "$work/server.log" 2>/dev/null && break
  sleep 0.1
done
base="$(sed -n 's/^velmora-server listening on //p' "$work/server.log")"
[[ -n "$base" ]] || { echo "32-server-sign-ins: the service did not start:" >&2; cat "$work/server.log" >&2; exit 1; }

# One account signed up through the API, so its password has the service's real cost.
email="signer@example.com"
password="benchmark-password"
captcha="$(curl -sf "$base/api/captcha/token/" | sed -n 's/.*"token":"\([^"]*\)".*/\1/p')"
signup="$(curl -sf -X POST "$base/api/auth/signup/" -H 'Content-Type: application/json' \
  -d "{\"email\":\"$email\",\"password\":\"$password\",\"password_confirm\":\"$password\",\"turnstile_token\":\"$captcha\"}")"
token="$(printf '%s' "$signup" | sed -n 's/.*"access":"\([^"]*\)".*/\1/p')"
[[ -n "$token" ]] || { echo "32-server-sign-ins: sign-up failed: $signup" >&2; exit 1; }
login_body="{\"email\":\"$email\",\"password\":\"$password\"}"

to_ms() {
  awk -v v="$1" 'BEGIN {
    n = v + 0; u = v; sub(/^[0-9.]+/, "", u)
    if (u == "us") n /= 1000; else if (u == "s") n *= 1000; else if (u == "m") n *= 60000
    printf "%.3f", n }'
}

# "p50 p99" in milliseconds of the tracking read over the run; fails on answers that are not 2xx.
read_latency() {
  wrk -t1 -c4 -d"$duration" --latency -H "Authorization: Bearer $token" \
    "$base/api/time-tracking/current/" >"$work/wrk.txt" 2>&1 || { cat "$work/wrk.txt" >&2; exit 1; }
  if grep -q "Non-2xx" "$work/wrk.txt"; then cat "$work/wrk.txt" >&2; exit 1; fi
  echo "$(to_ms "$(awk '$1 == "50%" {print $2}' "$work/wrk.txt")")" \
    "$(to_ms "$(awk '$1 == "99%" {print $2}' "$work/wrk.txt")")"
}

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) before the run"
read -r idle50 idle <<<"$(read_latency)"

# Each signer signs in again as soon as its last sign-in is answered, and counts its successes.
for i in $(seq "$signers"); do
  (
    while :; do
      code="$(curl -s -o /dev/null -w '%{http_code}' -X POST "$base/api/auth/login/" \
        -H 'Content-Type: application/json' -d "$login_body")"
      [[ "$code" == 200 ]] && echo ok >>"$work/signer-$i" || echo "$code" >>"$work/failed"
    done
  ) &
  signer_pids+=($!)
done
sleep 1  # let every signer get going
for i in $(seq "$signers"); do : >>"$work/signer-$i"; done
before="$(cat "$work"/signer-* | wc -l)"
read -r loaded50 loaded <<<"$(read_latency)"
after="$(cat "$work"/signer-* | wc -l)"
for p in "${signer_pids[@]}"; do kill "$p" 2>/dev/null || true; done
signer_pids=()
seconds="${duration%s}"

awk -v idle="$idle" -v loaded="$loaded" -v idle50="$idle50" -v loaded50="$loaded50" \
  -v n="$signers" -v signed="$((after - before))" -v secs="$seconds" 'BEGIN {
  printf "%-34s %9.2f ms p99 (the idle reference), %.2f ms p50\n", "tracking read, idle", idle, idle50
  printf "%-34s %9.2f ms p99 (%.2fx the idle p99; target under 3x), %.2f ms p50\n", \
    "tracking read, " n " sign-ins running", loaded, loaded / idle, loaded50
  printf "%-34s %9.1f sign-ins/s completed meanwhile\n", "", signed / secs }'
if [[ -s "$work/failed" ]]; then
  echo "32-server-sign-ins: $(wc -l <"$work/failed") sign-ins failed (status $(sort -u "$work/failed" | tr '\n' ' '))" >&2
  exit 1
fi
