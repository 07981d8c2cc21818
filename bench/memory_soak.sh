#!/usr/bin/env bash
# The memory soak: runs memory_soak_run, the program driven as a user drives it (pans by keys and
# drags, wheel zooms, the next of the 50 cells, another module, now and then a rest), on a real X
# server (Xvfb, 1920 x 1080) for the given minutes, and prints its resident size each minute and
# how far it moved after the first five minutes (the working set is built by then).
#
#   bench/memory_soak.sh [build folder] [minutes]
#
# The cells are those peak_memory_bench converts into the build tree: run it once first. The
# default is the full 30 minutes; a few minutes check that the soak runs.
set -euo pipefail
source "$(dirname "$0")/compare_common.sh"

build="${1:-build/release}"
minutes="${2:-30}"
run="$build/bench/memory_soak_run"
root="$build/bench/peak_memory_root"
# The first minutes build the working set: the cells' tiles, the web map's mosaics and tiles.
settle_minutes=5
require_built "$run" "$build/tools/standin_server/tavrik_standin"
require_commands Xvfb
[ -f "$root/Tavrik.Editor/data/cells.cat" ] || { echo "$compare_name: no cells in $root: run peak_memory_bench first" >&2; exit 1; }
begin_work_folder
start_standin "$build/tools/standin_server/tavrik_standin"

# A display of our own: the first free number from 80 on.
display=80
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; kill "$standin_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$run" "$root" "$port" "$minutes" | tee "$work/soak.out"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

awk -v settle="$settle_minutes" '
  $1 == "minute" { split($3, rss, "="); mb = rss[2] / 1024; minute = $2
                   if (minute == settle) { at = mb; low = mb; high = mb }
                   if (minute >= settle) { low = (mb < low) ? mb : low; high = (mb > high) ? mb : high; last = mb } }
  END { if (at == "") { print "shorter than " settle " minutes: no verdict"; exit }
        printf "resident after %d minutes: %.0f MB; since then %.0f to %.0f MB, at the end %.0f MB (%+.0f MB)\n",
               settle, at, low, high, last, last - at }' "$work/soak.out"
