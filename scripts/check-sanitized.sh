#!/usr/bin/env bash
# The core under AddressSanitizer and UndefinedBehaviorSanitizer, built with clang: its test binary
# (the tests that need no network and no display), then every fuzz target for a while from its seed
# corpus (tests/fuzz/corpus/NAME/). Part of CI; usage: scripts/check-sanitized.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
scripts/install-deps.sh
cmake -S . -B build-sanitize -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHARVALO_CORE_ONLY=ON -DHARVALO_SANITIZE=ON -DHARVALO_FUZZ=ON -DHARVALO_WERROR=ON >/dev/null
cmake --build build-sanitize -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-sanitize && ctest -L core --output-on-failure -j"$(nproc)")

for target in build-sanitize/fuzz/*_fuzz; do
  name=$(basename "$target")
  found=$(mktemp -d)
  # New inputs go to a folder of their own; the seed corpus in the repository stays as it is.
  "$target" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 -artifact_prefix=build-sanitize/fuzz/ \
    "$found" "tests/fuzz/corpus/$name" \
    > "build-sanitize/fuzz/$name.log" 2>&1 || { tail -40 "build-sanitize/fuzz/$name.log"; exit 1; }
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "build-sanitize/fuzz/$name.log" | grep -o '[0-9]*$')
  cov=$(grep -o 'cov: [0-9]*' "build-sanitize/fuzz/$name.log" | tail -1)
  echo "$name: $runs inputs in ${seconds} s, $cov, corpus grew by $(ls "$found" | wc -l)"
  rm -rf "$found"
done
