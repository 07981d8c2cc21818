#!/usr/bin/env bash
# Builds the program in Release, starts the loopback stand-in services (cloud storage, chart
# service, tiles) with their default workspace on the program's default address, and opens the
# chart editor's window. Without a display the window runs in a virtual one (xvfb-run), and the
# script says how to see it. Closing the window ends the program; the stand-in is stopped then.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAVRIK_BUILD:-$root/build/release}"

# A new build folder gets the program alone; one made before (the benchmarks' build/release, say)
# keeps its own choice of tests and benchmarks.
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
else
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIK_BUILD_TESTS=OFF -DTAVRIK_BUILD_BENCH=OFF
fi
# CMake's own CMAKE_BUILD_PARALLEL_LEVEL limits the build's jobs; without it every processor works.
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target vostrafel tavrik_standin

program="$build/app/vostrafel"
# The program keeps its settings and its mirror of the workspace beside itself. A first start is
# pointed at the stand-in's default workspace, "demo" (user "editor", password "tavrik").
# Settings that SQLite finds damaged take no name: the program sets them aside as it starts and
# says what must be chosen again, and the next run names the workspace in the fresh ones.
settings="$build/app/Tavrik.Editor/.tavrik.cfg"
mkdir -p "$(dirname "$settings")"
sqlite3 "$settings" "CREATE TABLE IF NOT EXISTS config(key TEXT NOT NULL UNIQUE,val TEXT,PRIMARY KEY(key));
  INSERT OR IGNORE INTO config(key,val) VALUES('TAVRIK.WSNM','demo');" ||
  echo "The settings $settings are damaged: the program sets them aside as it starts." >&2

# The stand-in answers on 127.0.0.1:8089 while the program runs; its storage lives in the build
# folder and survives restarts.
"$build/tools/standin_server/tavrik_standin" --data "$build/standin-data" >/dev/null &
standin=$!
stop_standin() {
  kill -TERM "$standin" 2>/dev/null || true
  wait "$standin" 2>/dev/null || true
}
trap stop_standin EXIT
# The program asks for the workspace's file list as it starts: wait until the stand-in answers.
for _ in $(seq 100); do
  curl -s -o /dev/null "http://127.0.0.1:8089/" && break
  kill -0 "$standin" 2>/dev/null || { echo "The stand-in did not start (is port 8089 taken?)." >&2; exit 1; }
  sleep 0.1
done

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$program"
else
  cat <<'NOTE'
No display: the window runs in a virtual X display (Xvfb) that nobody sees. To see it, run this
command in a desktop session, or log in with "ssh -X" (X forwarding) and run it there. Stop it
with Ctrl-C (a run ended so does not save its view; closing the window does).
NOTE
  xvfb-run -a -s "-screen 0 1920x1080x24" "$program"
fi
