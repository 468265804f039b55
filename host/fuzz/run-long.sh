#!/usr/bin/env bash
# The long fuzz run: every libFuzzer target of the host, one after the other, each for
# FUZZ_SECONDS (default 600) and on one job per core at most (FUZZ_JOBS, default 2). New inputs
# collect in the build folder next to the short runs' (build/host/fuzz-<name>-corpus); the
# committed seeds in host/fuzz/corpus/<name>/ are only read. A crash leaves its input in
# build/host/fuzz-artifacts/ and makes the script fail.
# usage: host/fuzz/run-long.sh [BUILD_DIR]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
seconds="${FUZZ_SECONDS:-600}"
jobs="${FUZZ_JOBS:-2}"
artifacts="$build/host/fuzz-artifacts"
mkdir -p "$artifacts"

shopt -s nullglob
fuzzers=("$build"/host/velmora-fuzz-*)
if ((${#fuzzers[@]} == 0)); then
  echo "run-long: no fuzzers in $build/host (build with clang installed first)" >&2
  exit 1
fi

failed=0
for fuzzer in "${fuzzers[@]}"; do
  name="${fuzzer##*/velmora-fuzz-}"
  work="$build/host/fuzz-$name-corpus"
  mkdir -p "$work"
  echo "== $name: $seconds s on $jobs job(s)"
  if ! (cd "$artifacts" && "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -jobs="$jobs" -workers="$jobs" -artifact_prefix="$artifacts/$name-" -print_final_stats=1 \
      "$work" "$here/corpus/$name"); then
    echo "== $name: FAILED (inputs in $artifacts)"
    failed=1
  fi
done
exit $failed
