#!/usr/bin/env bash
# Builds everything but the benchmarks with AddressSanitizer and UndefinedBehaviorSanitizer and
# checks that the benchmarks' sources compile, runs the render
# thread's tests and the store's in a ThreadSanitizer build of their own, runs the fuzz targets
# for a bounded time each, then runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAVRIK_TEST_BUILD:-$root/build/test}"
jobs="$(nproc)"

# One build, with clang, serves the tests and the fuzz targets: the engine libraries are
# instrumented for the fuzzers' coverage feedback as well as for the sanitizers, which spares
# compiling them a second time for fuzzing. The benchmarks are left out: no test
# runs them. That their sources still compile is checked below, without generating code.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIK_SANITIZE=ON \
  -DTAVRIK_FUZZ=ON -DTAVRIK_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs"

bench_check="${TAVRIK_BENCH_CHECK_BUILD:-$root/build/bench-check}"
cmake -S "$root" -B "$bench_check" -G Ninja -DTAVRIK_BUILD_TESTS=OFF -DTAVRIK_BUILD_BENCH=ON >/dev/null
python3 "$root/tools/bench_compile_check.py" "$bench_check"

# The render thread, its pause bracket and the layers it draws from the UI thread's snapshots
# under ThreadSanitizer: a build of their tests alone. Its tiles drawn side by side need the NOAA
# cell converted: the sanitizer build's own test of them converts it (into the folder its later
# runs reuse), and hands it on with that build's presentation library.
ASAN_OPTIONS=detect_leaks=1 QT_QPA_PLATFORM=offscreen \
  "$build/tests/portrayal/portrayal_tests" --gtest_filter='ParallelTiles.*' --gtest_brief=1 >/dev/null || true
tsan="${TAVRIK_TSAN_BUILD:-$root/build/tsan}"
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIK_TSAN=ON -DTAVRIK_BUILD_BENCH=OFF >/dev/null
# The store's tests run in it as well: built by the other compiler, they show what only one
# compiler's choices bring out (the order in which a call's arguments are worked out, say), in the
# code that reads and writes the user's files.
cmake --build "$tsan" -j "$jobs" --target portrayal_thread_tests editing_thread_tests store_tests
tsan_status=0
for program in portrayal/portrayal_thread_tests editing/editing_thread_tests store/store_tests; do
  QT_QPA_PLATFORM=offscreen TAVRIK_NOAA_CELLS="$build/converted_cells/noaa" TAVRIK_PSLB="$build/tavrik.pslb" \
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/portrayal/tsan_qt.supp" \
    "$tsan/tests/$program" --gtest_brief=1 || tsan_status=$?
done

fuzz_status=0
TAVRIK_FUZZ_BUILD="$build" bash "$root/tools/fuzz.sh" || fuzz_status=$?

# The journeys spend much of their time waiting for the window to answer: one test more than there
# are cores keeps the cores busy.
cd "$build"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$((jobs + 1))" --timeout 900
if [ "$tsan_status" -ne 0 ]; then
  echo "render thread or store tests failed under ThreadSanitizer: see above"
  exit "$tsan_status"
fi
if [ "$fuzz_status" -ne 0 ]; then
  echo "fuzz targets failed: see above"
  exit "$fuzz_status"
fi
