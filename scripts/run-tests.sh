#!/usr/bin/env bash
# Runs every test suite and ends with one line: "N passed, N failed".
# Each suite reports its own counts; a suite that cannot run at all counts as one failure.
set -uo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
results="$build/test-results"
rm -rf "$results" && mkdir -p "$results"

passed=0
failed=0
add() { passed=$((passed + $1)); failed=$((failed + $2)); echo "== $3: $1 passed, $2 failed"; }

# C++: unit, HTTP and end-to-end tests registered with CTest (one CTest test per case).
echo "== C++ tests (CTest)"
(cd "$build" && ctest --output-on-failure -j2 --output-junit "$results/ctest.xml") | tee "$results/ctest.log"
if [[ -f "$results/ctest.xml" ]]; then
  counts=$(node "$root/scripts/count-junit.mjs" "$results/ctest.xml")
  add ${counts% *} ${counts#* } "C++"
else
  add 0 1 "C++ (no report)"
fi

# Web client: unit and component tests, then the browser suites.
for suite in unit browser; do
  echo "== web $suite tests"
  report="$results/web-$suite.json"
  (cd "$root/web" && npm run --silent "test:$suite" -- --reporter=default --reporter=json --outputFile="$report")
  if [[ -f "$report" ]]; then
    counts=$(node "$root/scripts/count-vitest.mjs" "$report")
    add ${counts% *} ${counts#* } "web $suite"
  else
    add 0 1 "web $suite (no report)"
  fi
done

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
