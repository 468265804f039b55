#!/usr/bin/env bash
# Desktop host start-up under Xvfb, with a fresh webview profile every run:
#  - cold start: process start to the main window's first load-finished event, median of 5 runs
#    (target: under 400 ms);
#  - memory once the first page shows: PSS (and RSS) of the host and its WebKit processes
#    together (target: under 150 MB).
# Figures are printed as ratios against those targets (below 1.00 meets the target).
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
app="$build/host/velmora"
runs="${BENCH_RUNS:-5}"
[[ -x "$app" ]] || { echo "20-host-start: $app is missing; run make build first" >&2; exit 1; }
for tool in xvfb-run dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "20-host-start: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

# Re-entered inside the private X display and D-Bus session.
if [[ "${1:-}" != "--inside" ]]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" \
    dbus-run-session -- "$0" --inside 2> >(grep -v '^dbus-daemon' >&2)
fi

work="$(mktemp -d)"
pid=""
cleanup() {
  if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fresh_profile() {
  local dir="$work/profile-$1"
  mkdir -p "$dir/data" "$dir/cache" "$dir/config"
  mkdir -m 700 "$dir/runtime"
  export XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache" XDG_CONFIG_HOME="$dir/config"
  export XDG_RUNTIME_DIR="$dir/runtime"
}

now_us() { date +%s%6N; }

# Cold start: the app prints the wall-clock instant of its first load-finished and exits.
times=()
for i in $(seq "$runs"); do
  fresh_profile "cold-$i"
  start=$(now_us)
  out="$("$app" --exit-after-first-load 2>"$work/cold-$i.err")" || {
    echo "20-host-start: run $i failed:" >&2; cat "$work/cold-$i.err" >&2; exit 1; }
  loaded=$(sed -n 's/.*first page loaded at=\([0-9]*\).*/\1/p' <<<"$out")
  [[ -n "$loaded" ]] || { echo "20-host-start: run $i printed no load time: $out" >&2; exit 1; }
  times+=($(((loaded - start) / 1000)))
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
echo "cold start to first load-finished (ms, $runs runs): ${times[*]}"
awk -v m="$median" 'BEGIN { printf "cold start median: %d ms = %.2f x the 400 ms target\n", m, m / 400 }'

# Memory: the process tree once the first page has loaded and had a moment to paint.
fresh_profile memory
"$app" --report-first-load >"$work/memory.out" 2>"$work/memory.err" &
pid=$!
for _ in $(seq 300); do
  grep -q "first page loaded" "$work/memory.out" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || { echo "20-host-start: the app ended early:" >&2; cat "$work/memory.err" >&2; exit 1; }
  sleep 0.1
done
grep -q "first page loaded" "$work/memory.out" || { echo "20-host-start: no first page within 30 s" >&2; exit 1; }
sleep 1

tree() {
  echo "$1"
  local child
  for child in $(pgrep -P "$1"); do tree "$child"; done
}
pss_kb=0
rss_kb=0
names=()
for p in $(tree "$pid"); do
  [[ -r "/proc/$p/smaps_rollup" ]] || continue
  read -r pss rss < <(awk '/^Pss:/ {p = $2} /^Rss:/ {r = $2} END {print p + 0, r + 0}' "/proc/$p/smaps_rollup")
  pss_kb=$((pss_kb + pss))
  rss_kb=$((rss_kb + rss))
  names+=("$(cat "/proc/$p/comm") $((pss / 1024)) MB")
done
echo "processes (PSS): ${names[*]}"
awk -v p="$pss_kb" -v r="$rss_kb" 'BEGIN {
  printf "memory once the first page shows: PSS %.1f MB = %.2f x the 150 MB target (RSS %.1f MB = %.2f x)\n",
    p / 1024, p / 1024 / 150, r / 1024, r / 1024 / 150 }'
