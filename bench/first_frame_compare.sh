#!/usr/bin/env bash
# The first frame of a new process against the cold frame of a running one, measured in one run:
# `render_view` draws the NOAA cell US4MD81M at Annapolis (1:20,000, 1920 x 1080) once per
# process and reports its frame, from the start of the render thread to the finished picture;
# `portrayal_render_bench` draws the same view with an empty rendered-tile cache in a process
# that has drawn it before (on one thread, every display category and a route over it). The two
# alternate, so both see the same load.
#
# Each round also times the whole `render_view` process at 1920 x 1080 and at 16 x 16: their
# difference is what the larger view costs a new process from start to exit, its frame and the
# writing of its PNG file included.
#
#   bench/first_frame_compare.sh [build folder] [rounds]
#
# Prints the medians, the first frame's ratio to the cold one, and the load average before and after.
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

# Runs render_view at Annapolis at the size given; appends the frame and the whole process, in ms.
render() {
  local size="$1" start end
  start="$(date +%s%N)"
  "$render_view" --data "$cells" --center -76.46,38.97 --scale 20000 --size "$size" --timings \
    --out "$work/view.png" >"$work/timings.txt"
  end="$(date +%s%N)"
  sed -n 's/^frame \([0-9.]*\) ms$/\1/p' "$work/timings.txt" >>"$work/frame_$size.txt"
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", (e - s) / 1e6 }' >>"$work/process_$size.txt"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for _ in $(seq "$rounds"); do
  render 1920x1080
  render 16x16
  # Long enough that the figure comes from a run after the process's own first frame.
  "$bench" --benchmark_filter=BM_ColdFrame --benchmark_min_time=2 --benchmark_format=json 2>/dev/null |
    awk '/"real_time"/ { gsub(/[",]/, ""); printf "%.1f\n", $2 }' >>"$work/cold.txt"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
first="$(median "$work/frame_1920x1080.txt")"
cold="$(median "$work/cold.txt")"
echo "first frame of a new process (ms): $(sort -g "$work/frame_1920x1080.txt" | tr '\n' ' ')"
echo "cold frame of a running one (ms):  $(sort -g "$work/cold.txt" | tr '\n' ' ')"
awk -v f="$first" -v c="$cold" 'BEGIN { printf "medians: first %.1f ms, cold %.1f ms, first / cold %.2f\n", f, c, f / c }'
awk -v big="$(median "$work/process_1920x1080.txt")" -v small="$(median "$work/process_16x16.txt")" \
    -v bigFrame="$first" -v smallFrame="$(median "$work/frame_16x16.txt")" \
  'BEGIN { printf "whole process (medians): 1920 x 1080 %.1f ms, 16 x 16 %.1f ms, difference %.1f ms, of it the frames %.1f ms\n", big, small, big - small, bigFrame - smallFrame }'
