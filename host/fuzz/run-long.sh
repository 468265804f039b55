#!/usr/bin/env bash
# The long fuzz run: every libFuzzer target of the host and of the service, one after the other,
# each for FUZZ_SECONDS (default 600) and on one job per core at most (FUZZ_JOBS, default 2). New
# inputs collect in the build folder next to the short runs' (build/<part>/fuzz-<name>-corpus);
# the committed seeds in <part>/fuzz/corpus/<name>/ are only read. A crash leaves its input in
# build/<part>/fuzz-artifacts/ and makes the script fail.
# usage: host/fuzz/run-long.sh [BUILD_DIR]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
seconds="${FUZZ_SECONDS:-600}"
jobs="${FUZZ_JOBS:-2}"

shopt -s nullglob
failed=0
found=0
for part in host server; do
  artifacts="$build/$part/fuzz-artifacts"
  for fuzzer in "$build/$part"/velmora-fuzz-*; do
    found=1
    mkdir -p "$artifacts"
    name="${fuzzer##*/velmora-fuzz-}"
    work="$build/$part/fuzz-$name-corpus"
    mkdir -p "$work"
    echo "== $part/$name: $seconds s on $jobs job(s)"
    if ! (cd "$artifacts" && "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -jobs="$jobs" -workers="$jobs" -artifact_prefix="$artifacts/$name-" -print_final_stats=1 \
        "$work" "$root/$part/fuzz/corpus/$name"); then
      echo "== $part/$name: FAILED (inputs in $artifacts)"
      failed=1
    fi
  done
done
if ((found == 0)); then
  echo "run-long: no fuzzers in $build/host or $build/server (build with clang installed first)" >&2
  exit 1
fi
exit $failed
