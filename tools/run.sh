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

# The stand-in answers on the program's port while the program runs: 127.0.0.1:8089, or the port
# TAVRIK_SERVICE_PORT names, which the program takes too. Its storage lives in the build folder and
# survives restarts.
port="${TAVRIK_SERVICE_PORT:-8089}"
if ! [[ "$port" =~ ^[1-9][0-9]{0,4}$ ]] || [ "$port" -gt 65535 ]; then
  echo "TAVRIK_SERVICE_PORT is no port number: $port" >&2
  exit 2
fi
standin_says="$(mktemp)"
"$build/tools/standin_server/tavrik_standin" --port "$port" --data "$build/standin-data" >"$standin_says" &
standin=$!
stop_standin() {
  kill -TERM "$standin" 2>/dev/null || true
  wait "$standin" 2>/dev/null || true
  rm -f "$standin_says"
}
trap stop_standin EXIT
# The stand-in says "port N" once it listens on the port, which is then its alone. Only that counts:
# another program holding the port would answer any probe, while the stand-in, unable to listen
# there, ends. The window is not opened against that program.
for _ in $(seq 600); do
  grep -q '^port ' "$standin_says" && break
  kill -0 "$standin" 2>/dev/null || break
  sleep 0.1
done
if ! grep -qx "port $port" "$standin_says"; then
  if kill -0 "$standin" 2>/dev/null; then
    echo "The stand-in did not start listening within a minute." >&2
  else
    echo "The stand-in could not listen on 127.0.0.1:$port (is port $port taken by another program?)." >&2
  fi
  exit 1
fi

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
