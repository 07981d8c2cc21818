#!/usr/bin/env bash
# Builds the program and everything it ships, starts the loopback stand-in services on the
# program's default address, then starts the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAVRIK_BUILD:-$root/build/release}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIK_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"

if [ ! -x "$build/app/vostrafel" ]; then
  echo "Built every library, tool and benchmark in $build."
  echo "The chart window does not exist yet: nothing to start."
  exit 0
fi

# The stand-in answers the cloud and chart-service requests on 127.0.0.1:8089 while the program runs;
# its workspace storage lives in the build folder, beside the program.
"$build/tools/standin_server/tavrik_standin" --data "$build/standin-data" &
standin=$!
trap 'kill "$standin" 2>/dev/null || true' EXIT
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a "$build/app/vostrafel"
else
  "$build/app/vostrafel"
fi
