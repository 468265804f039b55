#!/usr/bin/env bash
# Desktop host start-up under Xvfb, with a fresh webview profile every run:
#  - cold start: process start to the main window's first load-finished event, median of 5 runs
#    (target: under 400 ms);
#  - memory once the first page shows: PSS (and RSS) of the host and its WebKit processes
#    together (target: under 150 MB).
# Figures are printed as ratios against those targets (below 1.00 meets the target). For
# scale, the same two figures are taken for a bare WebKitGTK window showing one line of HTML
# (compiled here from the C below): the floor for any WebKitGTK host on this machine.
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

# The reference: one window, one webview, CPU painting like the app, one line of HTML; prints
# the instant of its load-finished, then exits (or stays with "stay").
cat >"$work/bare.c" <<'C'
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <webkit2/webkit2.h>
static gboolean stay;
static void changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  printf("first page loaded at=%lld\n", (long long)g_get_real_time());
  fflush(stdout);
  if (!stay) gtk_main_quit();
}
int main(int argc, char** argv) {
  stay = argc > 1 && strcmp(argv[1], "stay") == 0;
  gtk_init(NULL, NULL);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(view, "load-changed", G_CALLBACK(changed), NULL);
  webkit_web_view_load_html(view, "<h1>Hello</h1>", "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
C
bare=""
if cc -O2 "$work/bare.c" -o "$work/bare" $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0) 2>"$work/bare.log"; then
  bare="$work/bare"
else
  echo "20-host-start: the bare WebKitGTK reference did not build; figures without it" >&2
fi

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# Milliseconds from process start to the load-finished instant the program prints (run i).
one_start() {
  local label="$1" i="$2" start out loaded
  shift 2
  fresh_profile "$label-$i"
  start=$(now_us)
  out="$("$@" 2>"$work/$label-$i.err")" || {
    echo "20-host-start: $label run $i failed:" >&2; cat "$work/$label-$i.err" >&2; exit 1; }
  loaded=$(sed -n 's/.*first page loaded at=\([0-9]*\).*/\1/p' <<<"$out")
  [[ -n "$loaded" ]] || { echo "20-host-start: $label run $i printed no load time: $out" >&2; exit 1; }
  echo $(((loaded - start) / 1000))
}

cold_start() {
  local label="$1" i
  shift
  for i in $(seq "$runs"); do one_start "$label" "$i" "$@"; done
}

# Cold start: the app prints the wall-clock instant of its first load-finished and exits. The
# app's and the bare window's runs take turns: this machine's speed drifts by a quarter within
# minutes, and a drift between two blocks of runs would show up as the app's cost.
times=()
bare_times=()
for i in $(seq "$runs"); do
  times+=("$(one_start velmora "$i" "$app" --exit-after-first-load)")
  if [[ -n "$bare" ]]; then bare_times+=("$(one_start bare "$i" "$bare")"); fi
done
app_median=$(median "${times[@]}")
echo "cold start to first load-finished (ms, $runs runs): ${times[*]}"
awk -v m="$app_median" 'BEGIN { printf "cold start median: %d ms = %.2f x the 400 ms target\n", m, m / 400 }'
if [[ -n "$bare" ]]; then
  bare_median=$(median "${bare_times[@]}")
  echo "  bare WebKitGTK window, runs taken in turn with the app's (ms): ${bare_times[*]}"
  awk -v m="$bare_median" -v a="$app_median" 'BEGIN {
    printf "  reference, bare WebKitGTK window: median %d ms = %.2f x the target; velmora takes %.2f x the reference\n",
      m, m / 400, a / m
    r = a / m
    printf "  cold start / 1.05 x the bare window budget: %.2f x (%s)\n", r / 1.05, r <= 1.05 ? "met" : "MISSED" }'
fi

# Memory: the process tree once the first page has loaded and had a moment to paint.
tree() {
  echo "$1"
  local child
  for child in $(pgrep -P "$1"); do tree "$child"; done
}

# Prints "PSS-kB RSS-kB host-RSS-kB names..." for a program started with the given command line
# (host: the started process alone, without its web processes).
memory() {
  local label="$1" p pss rss pss_kb=0 rss_kb=0 host_rss=0 names=()
  shift
  fresh_profile "$label-memory"
  "$@" >"$work/$label-memory.out" 2>"$work/$label-memory.err" &
  pid=$!
  for _ in $(seq 300); do
    grep -q "first page loaded" "$work/$label-memory.out" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || { echo "20-host-start: $label ended early:" >&2; cat "$work/$label-memory.err" >&2; exit 1; }
    sleep 0.1
  done
  grep -q "first page loaded" "$work/$label-memory.out" || { echo "20-host-start: $label showed no page within 30 s" >&2; exit 1; }
  sleep 1
  for p in $(tree "$pid"); do
    [[ -r "/proc/$p/smaps_rollup" ]] || continue
    read -r pss rss < <(awk '/^Pss:/ {p = $2} /^Rss:/ {r = $2} END {print p + 0, r + 0}' "/proc/$p/smaps_rollup")
    [[ "$p" == "$pid" ]] && host_rss=$rss
    pss_kb=$((pss_kb + pss))
    rss_kb=$((rss_kb + rss))
    names+=("$(cat "/proc/$p/comm")=$((pss / 1024))MB")
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
  echo "$pss_kb $rss_kb $host_rss ${names[*]}"
}

read -r pss_kb rss_kb host_rss names < <(memory velmora "$app" --report-first-load)
echo "processes (PSS): $names"
awk -v p="$pss_kb" -v r="$rss_kb" 'BEGIN {
  printf "memory once the first page shows: PSS %.1f MB = %.2f x the 150 MB target (RSS %.1f MB = %.2f x)\n",
    p / 1024, p / 1024 / 150, r / 1024, r / 1024 / 150 }'
if [[ -n "$bare" ]]; then
  read -r bare_pss bare_rss _ bare_names < <(memory bare "$bare" stay)
  awk -v p="$bare_pss" -v a="$pss_kb" 'BEGIN {
    printf "  reference, bare WebKitGTK window: PSS %.1f MB = %.2f x the target; velmora takes %.2f x the reference\n",
      p / 1024, p / 1024 / 150, a / p
    extra = (a - p) / 1024
    printf "  memory above the bare window: %.1f MB = %.2f x the 25 MB budget (%s)\n", extra, extra / 25, extra <= 25 ? "met" : "MISSED" }'
fi

# What the tray timer and idle detection add: the same app with them left out, side by side.
plain_times=($(cold_start plain "$app" --exit-after-first-load --without-presence))
plain_median=$(median "${plain_times[@]}")
read -r _ _ plain_host_rss _ < <(memory plain "$app" --report-first-load --without-presence)
echo "without the tray timer and idle detection: cold start (ms) ${plain_times[*]}, median $plain_median"
awk -v with="$host_rss" -v without="$plain_host_rss" -v a="$app_median" -v b="$plain_median" 'BEGIN {
  extra = (with - without) / 1024
  printf "  tray timer and idle detection, host resident memory: +%.2f MB = %.2f x the 2 MB budget (%s)\n",
    extra, extra / 2, extra <= 2 ? "met" : "MISSED"
  printf "  tray timer and idle detection, cold start: %+d ms (medians %d and %d ms)\n", a - b, a, b }'
