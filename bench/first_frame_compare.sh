#!/usr/bin/env bash
# The first frame of a new process against the cold frame of a running one, measured in one run:
# `render_view` draws the NOAA cell US4MD81M at Annapolis (1:20,000, 1920 x 1080) once per
# process and reports its frame, from the start of the render thread to the finished picture;
# `portrayal_render_bench` draws the same view with an empty rendered-tile cache in a process
# that has drawn it before. The two alternate, so both see the same load.
#
#   bench/first_frame_compare.sh [build folder] [rounds]
#
# Prints the medians of both, their ratio, and the load average before and after.
set -euo pipefail
source "$(dirname "$0")/compare_common.sh"

build="${1:-build/release}"
rounds="${2:-9}"
render_view="$build/tools/render_view/render_view"
bench="$build/bench/portrayal_render_bench"
cells="$build/converted_cells/noaa"
require_built "$render_view" "$bench"
[ -f "$cells/US4MD81M.oec" ] || { echo "$compare_name: no $cells/US4MD81M.oec: run the portrayal tests first" >&2; exit 1; }
begin_work_folder

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for _ in $(seq "$rounds"); do
  "$render_view" --data "$cells" --center -76.46,38.97 --scale 20000 --size 1920x1080 --timings \
    --out "$work/first.png" | sed -n 's/^frame \([0-9.]*\) ms$/\1/p' >>"$work/first.txt"
  # Long enough that the figure comes from a run after the process's own first frame.
  "$bench" --benchmark_filter=BM_ColdFrame --benchmark_min_time=2 --benchmark_format=json 2>/dev/null |
    awk '/"real_time"/ { gsub(/[",]/, ""); printf "%.1f\n", $2 }' >>"$work/cold.txt"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
first="$(median "$work/first.txt")"
cold="$(median "$work/cold.txt")"
echo "first frame of a new process (ms): $(sort -g "$work/first.txt" | tr '\n' ' ')"
echo "cold frame of a running one (ms):  $(sort -g "$work/cold.txt" | tr '\n' ' ')"
awk -v f="$first" -v c="$cold" 'BEGIN { printf "medians: first %.1f ms, cold %.1f ms, first / cold %.2f\n", f, c, f / c }'
