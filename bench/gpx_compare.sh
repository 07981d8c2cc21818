#!/usr/bin/env bash
# Parses and writes the 100,000-point track of gpx_bench (ParseAndWriteGpx) and has gpsbabel
# convert the same file to GPX, in one run: the in-process figure in MB/s, then both whole
# processes (our gpx_roundtrip against gpsbabel) under hyperfine, with the ratio of the medians;
# then the same comparison on a 12,000-point track (a day's log at one point in 7 s) and on the
# largest GPX file of the shared data.
# Usage: bench/gpx_compare.sh [build folder] [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/compare_common.sh"
build="${1:-$root/build/bench}"
runs="${2:-10}"
bench="$build/bench/gpx_bench"
tool="$build/tools/gpx_roundtrip/gpx_roundtrip"

require_commands gpsbabel hyperfine
[ -x "$bench" ] && [ -x "$tool" ] || cmake --build "$build" --target gpx_bench gpx_roundtrip >/dev/null

begin_work_folder
track="$work/track.gpx"

TAVRIK_GPX_BENCH_FILE="$track" "$bench" --benchmark_filter='^ParseAndWriteGpx$' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true
echo "input: $(stat -c %s "$track") bytes"

hyperfine --runs "$runs" --warmup 1 --export-json "$work/times.json" \
  -n ours "'$tool' '$track' '$work/ours.gpx'" \
  -n gpsbabel "gpsbabel -i gpx -f '$track' -o gpx -F '$work/babel.gpx'"
print_median_ratio "$work/times.json" "gpsbabel / ours"

# One whole-process comparison: the name, then the input file.
compare_file() {
  echo "$1: $(stat -c %s "$2") bytes"
  hyperfine --runs "$runs" --warmup 1 --export-json "$work/$1.json" \
    -n ours "'$tool' '$2' '$work/ours.gpx'" \
    -n gpsbabel "gpsbabel -i gpx -f '$2' -o gpx -F '$work/babel.gpx'"
  print_median_ratio "$work/$1.json" "gpsbabel / ours"
}
# The first 12,000 points of the track, closed again.
head -n $((5 + 12000 * 5)) "$track" >"$work/track12k.gpx"
printf '    </trkseg>\n  </trk>\n</gpx>\n' >>"$work/track12k.gpx"
compare_file track12k "$work/track12k.gpx"
shared="$root/../shared/data/gpx/gpsbabel_gdb-sample-v3-ilinks.gpx"
[ -f "$shared" ] && compare_file shared "$shared"
