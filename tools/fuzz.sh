#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (AddressSanitizer and UBSan on), in
# TAVRIK_FUZZ_BUILD (build/fuzz by default), and runs them within one total time budget shared
# evenly among the targets (TAVRIK_FUZZ_SECONDS, 420 s by default). Each target is seeded with the
# files that tests/fuzz/<name>.seeds lists (one glob a line, relative to the shared data folder)
# and with the seeds fuzz_seeds builds for it (the built containers, converted cells, geometry
# blobs). Every input gets a few seconds, so a hang is reported as one, and inputs may be as long
# as the largest seed. Fails when any target finds a crash or a hang.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAVRIK_FUZZ_BUILD:-$root/build/fuzz}"
total="${TAVRIK_FUZZ_SECONDS:-420}"
data="$root/../shared/data"
# The slowest legitimate inputs (symbols rasterised at their largest size under the sanitizers)
# take about a second on an idle machine; ten leaves room for a loaded one while a hang is still
# reported within each target's share of the budget.
per_input_timeout=10
min_max_len=4096

shopt -s nullglob
targets=("$root"/tests/fuzz/*_fuzz.cpp)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets"
  exit 0
fi

# A build already made with the fuzz targets (the test command's) is used as it is.
if ! grep -qs '^TAVRIK_FUZZ:BOOL=ON$' "$build/CMakeCache.txt"; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAVRIK_SANITIZE=ON -DTAVRIK_FUZZ=ON -DTAVRIK_BUILD_TESTS=OFF -DTAVRIK_BUILD_BENCH=OFF >/dev/null
fi
names=()
for source in "${targets[@]}"; do names+=("$(basename "$source" .cpp)"); done
seed_tool="$build/tests/fuzz/fuzz_seeds"
build_targets=("${names[@]}")
[ -f "$root/tests/fuzz/fuzz_seeds.cpp" ] && build_targets+=(fuzz_seeds)
cmake --build "$build" -j "$(nproc)" --target "${build_targets[@]}"

built_seeds="$(mktemp -d)"
trap 'rm -rf "$built_seeds"' EXIT
if [ -x "$seed_tool" ]; then
  if ! "$seed_tool" "$built_seeds" "$data" >"$build/fuzz_seeds.log" 2>&1; then
    echo "fuzz: building the seeds failed; see $build/fuzz_seeds.log"
  fi
fi

seconds=$(( total / ${#names[@]} ))
[ "$seconds" -lt 1 ] && seconds=1
# Each target runs single-threaded for its own share of the budget, so the targets run side by side,
# one a core (at most four, for memory: each may grow to its 4 GB limit). Every target still gets its
# full share; the stage takes a fraction of the budget's time on a machine with more than one core.
parallel="${TAVRIK_FUZZ_JOBS:-$(nproc)}"
[ "$parallel" -gt 4 ] && parallel=4
[ "$parallel" -lt 1 ] && parallel=1
echo "fuzz: ${#names[@]} targets, ${seconds}s each (${total}s in all), ${parallel} at a time"

# Fuzzes one target in a corpus folder of its own; its report goes to $build/<name>.report, printed
# in target order once every target has finished, so the reports of parallel runs do not interleave.
fuzz_target() {
  local name="$1" corpus seeds largest max_len report="$build/$1.report"
  corpus="$(mktemp -d)"
  seeds="$root/tests/fuzz/$name.seeds"
  : >"$report"
  if [ -f "$seeds" ] && [ -d "$data" ]; then
    while IFS= read -r pattern; do
      [ -z "$pattern" ] && continue
      for f in "$data"/$pattern; do cp "$f" "$corpus/$(echo "${f#$data/}" | tr '/' '_')"; done
    done < "$seeds"
  elif [ -f "$seeds" ]; then
    echo "fuzz: $name runs without seeds: the shared data folder is missing" >>"$report"
  fi
  if [ -d "$built_seeds/$name" ]; then
    cp "$built_seeds/$name"/* "$corpus"/ 2>/dev/null || true
  fi
  largest=$(find "$corpus" -type f -printf '%s\n' | sort -n | tail -1)
  max_len=$(( ${largest:-0} > min_max_len ? ${largest:-0} : min_max_len ))
  echo "fuzz: $name for ${seconds}s on $(ls "$corpus" | wc -l) seeds, inputs up to $max_len bytes" >>"$report"
  local status=0
  (cd "$corpus" && "$build/tests/fuzz/$name" -max_total_time="$seconds" -timeout="$per_input_timeout" \
      -max_len="$max_len" -rss_limit_mb=4096 -artifact_prefix="$build/$name-" "$corpus" \
      >"$build/$name.log" 2>&1) || status=$?
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $name FAILED; see $build/$name.log" >>"$report"
    tail -40 "$build/$name.log" >>"$report"
  fi
  rm -rf "$corpus"
  return "$status"
}

# In rounds of $parallel targets: every target runs for the same time, so a round ends when its
# targets do. Each is waited for by its process id, which keeps its exit status however soon it ends.
failed=0
for ((first = 0; first < ${#names[@]}; first += parallel)); do
  pids=()
  for name in "${names[@]:first:parallel}"; do
    fuzz_target "$name" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
  done
done
for name in "${names[@]}"; do cat "$build/$name.report"; done
exit $failed
