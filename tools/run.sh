#!/usr/bin/env bash
# Builds the program and everything it ships, then starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAVRIK_BUILD:-$root/build/release}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIK_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"

if [ -x "$build/app/vostrafel" ]; then
  exec "$build/app/vostrafel"
fi
echo "Built every library, tool and benchmark in $build."
echo "The chart window does not exist yet: nothing to start."
