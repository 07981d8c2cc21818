#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, runs the fuzz targets
# for a bounded time each, then runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAVRIK_TEST_BUILD:-$root/build/test}"
jobs="$(nproc)"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIK_SANITIZE=ON
cmake --build "$build" -j "$jobs"

fuzz_status=0
bash "$root/tools/fuzz.sh" || fuzz_status=$?

cd "$build"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs" --timeout 900
if [ "$fuzz_status" -ne 0 ]; then
  echo "fuzz targets failed: see above"
  exit "$fuzz_status"
fi
