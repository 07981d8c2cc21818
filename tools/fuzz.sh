#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (AddressSanitizer and UBSan on) and runs
# each for a bounded time, seeded with the files that tests/fuzz/<name>.seeds lists (one glob a
# line, relative to the shared data folder). Fails when any target finds a crash.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAVRIK_FUZZ_BUILD:-$root/build/fuzz}"
seconds="${TAVRIK_FUZZ_SECONDS:-60}"
data="$root/../shared/data"

shopt -s nullglob
targets=("$root"/tests/fuzz/*_fuzz.cpp)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets"
  exit 0
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVRIK_SANITIZE=ON -DTAVRIK_FUZZ=ON -DTAVRIK_BUILD_TESTS=OFF -DTAVRIK_BUILD_BENCH=OFF >/dev/null
names=()
for source in "${targets[@]}"; do names+=("$(basename "$source" .cpp)"); done
cmake --build "$build" -j "$(nproc)" --target "${names[@]}"

failed=0
for name in "${names[@]}"; do
  corpus="$(mktemp -d)"
  seeds="$root/tests/fuzz/$name.seeds"
  if [ -f "$seeds" ] && [ -d "$data" ]; then
    while IFS= read -r pattern; do
      [ -z "$pattern" ] && continue
      for f in "$data"/$pattern; do cp "$f" "$corpus/$(echo "${f#$data/}" | tr '/' '_')"; done
    done < "$seeds"
  elif [ -f "$seeds" ]; then
    echo "fuzz: $name runs without seeds: the shared data folder is missing"
  fi
  echo "fuzz: $name for ${seconds}s on $(ls "$corpus" | wc -l) seeds"
  if ! (cd "$corpus" && "$build/tests/fuzz/$name" -max_total_time="$seconds" -rss_limit_mb=4096 \
        -artifact_prefix="$build/$name-" "$corpus" >"$build/$name.log" 2>&1); then
    echo "fuzz: $name FAILED; see $build/$name.log"
    tail -40 "$build/$name.log"
    failed=1
  fi
  rm -rf "$corpus"
done
exit $failed
