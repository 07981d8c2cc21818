#!/usr/bin/env bash
# Builds everything but the benchmarks with clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# runs the render thread's tests and the store's in a ThreadSanitizer build of their own, runs the
# fuzz targets for a bounded time each, then runs every test while g++ checks that the tests' and
# the benchmarks' sources compile cleanly.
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

# The program users run is built by g++, which reads some C++ otherwise than clang: the test and
# benchmark sources are checked with it too, without generating code. The check takes the time
# the cores are left idle while the journeys wait for their windows, at the lowest priority, so
# that it does not slow the tests.
gxx_check="${TAVRIK_GXX_CHECK_BUILD:-$root/build/gxx-check}"
CC=gcc CXX=g++ cmake -S "$root" -B "$gxx_check" -G Ninja -DTAVRIK_BUILD_TESTS=ON -DTAVRIK_BUILD_BENCH=ON >/dev/null
nice -n 19 python3 "$root/tools/compile_check.py" "$gxx_check" tests bench >"$gxx_check/compile_check.log" 2>&1 &
gxx_check_pid=$!

# The journeys spend much of their time waiting for the window to answer: one test more than there
# are cores keeps the cores busy.
cd "$build"
ctest_status=0
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$((jobs + 1))" --timeout 900 || ctest_status=$?
gxx_check_status=0
wait "$gxx_check_pid" || gxx_check_status=$?
cat "$gxx_check/compile_check.log"
if [ "$ctest_status" -ne 0 ]; then
  exit "$ctest_status"
fi
if [ "$tsan_status" -ne 0 ]; then
  echo "render thread or store tests failed under ThreadSanitizer: see above"
  exit "$tsan_status"
fi
if [ "$fuzz_status" -ne 0 ]; then
  echo "fuzz targets failed: see above"
  exit "$fuzz_status"
fi
if [ "$gxx_check_status" -ne 0 ]; then
  echo "test or benchmark sources do not compile cleanly with g++: see above"
  exit "$gxx_check_status"
fi
